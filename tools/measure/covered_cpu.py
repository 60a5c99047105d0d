#!/usr/bin/python3
"""What the native program costs the whole machine (the program and the X server) while its
window shows, while another client's window covers all of it, and while it is minimised: on an
Xvfb under openbox, no sound server, each state held for S seconds.

Usage, from the repository's root:
  python3 -m tools.measure.covered_cpu NATIVE_BUILD_DIR [NATIVE_BUILD_DIR_B] [--runs N]
                                       [--seconds S] [--cores 7-10]

Every process is pinned to the cores given. CPU is time on a CPU from /proc's schedstat of
every thread, over each span; with two builds, A and B alternate which goes first, run by run.
Prints each span, covered / minimised for each run (the goal: at most 1.3), and the load average
before and after.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from harness import watching, xwin
from harness.native_session import NativeSession
from harness.waiting import poll, running
from tests.e2e.native.covered import Cover
from tools.measure.sound_cpu import cores_of, process_cpu

GOAL = 1.3


def spans(binary, work, seconds):
    session = NativeSession(work)
    try:
        session.start_wm()
        with running(session.start(binary)) as proc:
            wid = watching.wait_main_window(proc, session.env, 30)
            time.sleep(3.0)
            pids = [proc.pid, session.xvfb.pid]

            def spent():
                before = {p: process_cpu(p) for p in pids}
                time.sleep(seconds)
                return {p: process_cpu(p) - before[p] for p in pids}

            out = {"visible": spent()}
            cover = Cover(session.display, (0, 0, 4000, 4000))
            time.sleep(1.0)
            out["covered"] = spent()
            cover.close()
            time.sleep(1.0)
            subprocess.run(["xdotool", "windowminimize", "--sync", str(wid)], env=session.env,
                           capture_output=True, timeout=30)
            poll(lambda: not xwin.geometry(wid, session.env)[4], 10)
            time.sleep(1.0)
            out["minimised"] = spent()
            return {k: (v[proc.pid], v[session.xvfb.pid]) for k, v in out.items()}
    finally:
        session.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("builds", nargs="+")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--cores", default="7-10")
    args = ap.parse_args()
    os.sched_setaffinity(0, cores_of(args.cores))
    names = "AB"[:len(args.builds)]
    work = tempfile.mkdtemp(prefix="vl-covered-cpu-")
    print("%d runs, %g s a span, pinned to cores %s; %s; load before: %s"
          % (args.runs, args.seconds, args.cores,
             ", ".join("%s %s" % (w, b) for w, b in zip(names, args.builds)),
             open("/proc/loadavg").read().strip()), flush=True)
    for run in range(1, args.runs + 1):
        order = list(zip(names, args.builds))
        if run % 2 == 0:
            order.reverse()
        for which, build in order:
            got = spans(os.path.join(build, "vintalume"), os.path.join(work, "%d%s" % (run, which)),
                        args.seconds)
            for state, (program, x) in got.items():
                print("  run %d %s %-9s program %.3f s, X server %.3f s, whole %.3f s"
                      % (run, which, state, program, x, program + x), flush=True)
            whole = {k: sum(v) for k, v in got.items()}
            print("  run %d %s covered / minimised %.2f (goal at most %.1f)"
                  % (run, which, whole["covered"] / whole["minimised"], GOAL), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
