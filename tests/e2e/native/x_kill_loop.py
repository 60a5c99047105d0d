#!/usr/bin/python3
"""The display failing under the native program, many times: a killed X server must end it
every time with exit code 1 within a second and one line naming the display; a window destroyed
by another client under openbox must end it with exit code 0, saying nothing. A few runs of each
are cases of test_display_faults.py, which runs the windowclose loop under openbox as a case.

Usage, from the repository's root:
  python3 -m tests.e2e.native.x_kill_loop BINARY [RUNS] [WORK_DIR] [KIND ...]
KIND is x-kill-silent, x-kill-sound (the X server killed without and with a sound device open)
or windowclose-wm (xdotool windowclose under openbox); all three when none is named.

Prints the counts by outcome (passed, hang, crash, other) for each and exits non-zero if any run
did not pass.
"""
import collections
import os
import shutil
import sys
import tempfile

from harness.cases import Failure
from tests.e2e.native import display_faults

KINDS = ("x-kill-silent", "x-kill-sound", "windowclose-wm")


def outcome(failure):
    text = str(failure)
    if "a hang" in text:
        return "hang"
    if "by signal" in text:
        return "crash"
    return "other"


def one_run(kind, binary, work, run):
    """Returns the seconds the program took to end, where that is measured."""
    # The sanitiser's settings are harmless for a build without it.
    env = display_faults.ASAN_ENV
    if kind == "windowclose-wm":
        display_faults.destroy_window(binary, work, "windowclose", env, wm=True, run=run)
        return None
    return display_faults.kill_x_server(binary, work, kind == "x-kill-sound", run, env)


def loop(kind, binary, work, runs):
    """Runs one kind `runs` times, each on a display of its own under `work` (removed after
    it). Returns (the counts by outcome, the seconds to the end where measured, the failures)."""
    counts = collections.Counter()
    took = []
    failures = []
    for run in range(runs):
        try:
            t = one_run(kind, binary, work, run)
            if t is not None:
                took.append(t)
            counts["passed"] += 1
        except Failure as e:
            counts[outcome(e)] += 1
            failures.append("run %d: %s" % (run, e))
        for left in os.listdir(work):
            if left.endswith("-%d" % run):
                shutil.rmtree(os.path.join(work, left), ignore_errors=True)
    return counts, took, failures


def summary(kind, runs, counts, took):
    ended = ("; ended %.3f to %.3f s after the kill" % (min(took), max(took))) if took else ""
    return ("%s: %d runs: %d passed, %d hang, %d crash, %d other%s"
            % (kind, runs, counts["passed"], counts["hang"], counts["crash"], counts["other"],
               ended))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vl-x-kill-")
    kinds = sys.argv[4:] or KINDS
    unknown = [k for k in kinds if k not in KINDS]
    if unknown:
        print("unknown kind %s; the kinds are %s" % (", ".join(unknown), ", ".join(KINDS)))
        return 2
    bad = 0
    for kind in kinds:
        counts, took, failures = loop(kind, binary, work, runs)
        for failure in failures:
            print("  %s" % failure)
        bad += runs - counts["passed"]
        print(summary(kind, runs, counts, took), flush=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
