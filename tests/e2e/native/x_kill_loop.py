#!/usr/bin/python3
"""The X server killed under the native program, many times: a lost display must end it every
time, with exit code 1 within a second and one line naming the display. Not part of the test
run (a few of these are, in run.py); for checking that no run in many hangs or
crashes.

Usage, from the repository's root:
  python3 -m tests.e2e.native.x_kill_loop BINARY [RUNS] [WORK_DIR]   (RUNS of each: without and with a sound device)

Prints the counts by outcome (passed, hang, crash, other) for each and exits non-zero if any run
did not pass.
"""
import collections
import os
import shutil
import sys
import tempfile

from tests.e2e.common.cases import Failure
from tests.e2e.native import display_faults


def outcome(failure):
    text = str(failure)
    if "a hang" in text:
        return "hang"
    if "by signal" in text:
        return "crash"
    return "other"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="vl-x-kill-")
    bad = 0
    for sound in (False, True):
        counts = collections.Counter()
        took = []
        for run in range(runs):
            try:
                # The sanitiser's settings are harmless for a build without it.
                took.append(display_faults.kill_x_server(binary, work, sound, run,
                                                         display_faults.ASAN_ENV))
                counts["passed"] += 1
            except Failure as e:
                counts[outcome(e)] += 1
                print("  run %d: %s" % (run, e), flush=True)
            shutil.rmtree(os.path.join(work, "x-kill-%d" % run), ignore_errors=True)
        bad += runs - counts["passed"]
        print("%s: %d runs: %d passed, %d hang, %d crash, %d other; ended %.3f to %.3f s after "
              "the kill" % ("with sound" if sound else "silent", runs, counts["passed"],
                            counts["hang"], counts["crash"], counts["other"],
                            min(took, default=0), max(took, default=0)), flush=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
