#!/usr/bin/python3
"""The native program against its floor: a minimal Xlib + MIT-SHM client that puts the same
rectangles ten times a second and composes nothing (`vl_preview --rects` prints the rectangles
of the program's presents over a cycle, tools/floor/vl_floor puts them). Each on its own Xvfb
under openbox at the default size, one after the other, alternating which goes first run by
run; whole system = the client and the X server.

Usage, from the repository's root:
  python3 -m tools.measure.floor_cpu NATIVE_BUILD_DIR [--runs N] [--seconds S] [--cores 7-10]

Every process is pinned to the cores given; CPU is the time on a CPU from /proc's schedstat of
every thread. Prints each span, program / floor, and the load average before and after.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from harness import watching
from harness.native_session import NativeSession
from harness.waiting import poll, running
from tools.measure.sound_cpu import cores_of, process_cpu


def spent(binary, args, name_re, work, seconds):
    session = NativeSession(work)
    try:
        session.start_wm()
        with running(session.start(binary, args)) as proc:
            poll(lambda: watching.xwin.find_windows(name_re, session.env), 30)
            time.sleep(3.0)
            pids = [proc.pid, session.xvfb.pid]
            before = {p: process_cpu(p) for p in pids}
            time.sleep(seconds)
            used = {p: process_cpu(p) - before[p] for p in pids}
            return used[proc.pid], used[session.xvfb.pid]
    finally:
        session.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--cores", default="7-10")
    args = ap.parse_args()
    os.sched_setaffinity(0, cores_of(args.cores))
    work = tempfile.mkdtemp(prefix="vl-floor-cpu-")
    rects = os.path.join(work, "rects.txt")
    with open(rects, "w") as f:
        subprocess.run([os.path.join(args.build, "tools", "preview", "vl_preview"), "--rects"],
                       stdout=f, check=True)
    clients = {
        "program": (os.path.join(args.build, "vintalume"), (), watching.CAPTION_RE),
        "floor": (os.path.join(args.build, "tools", "floor", "vl_floor"), (rects,), r"^vl_floor$"),
    }
    print("%d runs, %g s a span, pinned to cores %s; load before: %s"
          % (args.runs, args.seconds, args.cores, open("/proc/loadavg").read().strip()),
          flush=True)
    for run in range(1, args.runs + 1):
        order = ["program", "floor"] if run % 2 else ["floor", "program"]
        whole = {}
        for which in order:
            binary, extra, name_re = clients[which]
            own, x = spent(binary, extra, name_re, os.path.join(work, "%d-%s" % (run, which)),
                           args.seconds)
            whole[which] = own + x
            print("  run %d %-7s client %.3f s, X server %.3f s, whole %.3f s"
                  % (run, which, own, x, own + x), flush=True)
        print("  run %d program / floor %.2f" % (run, whole["program"] / whole["floor"]),
              flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
