#!/usr/bin/python3
"""What the native program and the Windows program under Wine cost the whole machine: the
program, wineserver where there is one, and the X server that shows it, measured one after the
other on one display (Xvfb with openbox), at the default size and maximised on a 1280 x 1024
screen, and maximised on a 3840 x 2160 one.

Usage, from the repository's root:
  python3 -m tools.measure.whole_system_cpu NATIVE_BUILD_DIR WINDOWS_BUILD_DIR [RUNS] [SECONDS]
  python3 -m tools.measure.whole_system_cpu --factors NATIVE_BUILD_DIR [RUNS] [SECONDS]

With --compare, two builds of the native program alone (say, before and after a change), one
after the other on the same displays, alternating which goes first run by run: the program's
and the X server's CPU of each at every size, and B's whole system over A's.

  python3 -m tools.measure.whole_system_cpu --compare NATIVE_A NATIVE_B [RUNS] [SECONDS]

With --factors, the native program alone at a factor of 2 (Xft.dpi 192 on a 2560 x 2048
screen) beside a factor of 1 (Xft.dpi 96 on 1280 x 1024), so that its client in its own
pixels is the same: at the default size and maximised, whole system factor 2 / factor 1 against
the goal of at most 2.5. The factors alternate which goes first, run by run.

CPU is utime + stime from /proc/PID/stat over each span (SECONDS, 30 unless told): of the
program's process, of wineserver for Wine, and of the Xvfb process, which draws what both
programs send it. Wine settles over its first minute and a half, so each of its cases is
measured twice: in the first span after the case begins, and in a span that begins once the
program has run 90 s (or right after the first span, when it has run that long already).
Each run starts a fresh display per screen size; the native program goes first in odd runs
and Wine first in even ones. Each run prints every figure and the ratios native/Wine, whole
system, for both Wine spans, against the goal of at most 0.30 at every size. The load
average is printed before and after.
"""
import os
import sys
import tempfile
import time

from harness import watching, xwin
from harness.native_session import NativeSession
from harness.waiting import poll, wait_exit
from harness.wine_session import WineSession
from harness.xwin import net_wm_state
from tools.measure import steps as measure

SCREENS = [("1280x1024x24", ["default size", "maximised"]), ("3840x2160x24", ["maximised"])]
GOALS = {("1280x1024x24", "default size"): 0.30, ("1280x1024x24", "maximised"): 0.30,
         ("3840x2160x24", "maximised"): 0.30}
SETTLED_AFTER = 90.0  # seconds of Wine's life after which its late span begins


def cpu_over(pids, seconds):
    before = {p: measure.cpu_seconds(p) for p in pids}
    time.sleep(seconds)
    after = {p: measure.cpu_seconds(p) for p in pids}
    return {p: after[p] - before[p] for p in pids if None not in (before[p], after[p])}


def measure_program(label, proc, env, display, counted, xserver, cases, seconds, late):
    """CPU of the counted processes and of the X server for each case; the program is closed
    at the end. Returns {case: {span: (program cpu, X server cpu, client size)}}, the spans
    "first" and, with `late`, "late" (see the module's description)."""
    out = {}
    started = time.monotonic()
    wid = watching.wait_main_window(proc, env, 60)
    time.sleep(2.0)
    pids = counted() + [xserver]
    for case in cases:
        if case == "maximised":
            start = watching.client_size(wid, env)
            net_wm_state(wid, display, True, "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ")
            poll(lambda: watching.client_size(wid, env) != start, 10)
            time.sleep(1.0)
        size = watching.client_size(wid, env)
        out[case] = {}
        for span in ["first", "late"] if late else ["first"]:
            if span == "late":
                time.sleep(max(0.0, started + SETTLED_AFTER - time.monotonic()))
            cpu = cpu_over(pids, seconds)
            program = sum(cpu.get(p, 0.0) for p in pids if p != xserver)
            out[case][span] = (program, cpu.get(xserver, 0.0), size)
            print("  %-6s %-12s %-5s %4dx%-4d  program %.3f s  X server %.3f s  whole %.3f s"
                  % (label, case, span, size[0], size[1], program, cpu.get(xserver, 0.0),
                     program + cpu.get(xserver, 0.0)), flush=True)
    xwin.press(wid, ["alt+F4"], env)
    wait_exit(proc, 30)
    return out


def one_screen(work, screen, cases, native_binary, exe, seconds, native_first):
    wine = WineSession(os.path.join(work, "wine"), screen=screen)
    try:
        desk = NativeSession(os.path.join(work, "native"), display=wine.display)
        desk.start_wm()
        xserver = wine.xvfb.pid
        try:
            def native():
                proc = desk.start(native_binary)
                return measure_program("native", proc, desk.env, wine.display, lambda: [proc.pid],
                                       xserver, cases, seconds, False)

            def windows():
                proc = wine.start(exe)

                def counted():
                    server = [p for p, n in wine.pids().items() if n.startswith("wineserver")]
                    return [proc.pid] + server
                return measure_program("wine", proc, wine.env, wine.display, counted, xserver,
                                       cases, seconds, True)
            if native_first:
                n = native()
                w = windows()
            else:
                w = windows()
                n = native()
            return n, w
        finally:
            desk.close()
    finally:
        wine.close()


FACTOR_GOAL = 2.5


def one_factor(work, factor, native_binary, seconds):
    """The native program at a whole factor: {case: (program cpu, X server cpu, X client)}."""
    desk = NativeSession(os.path.join(work, "factor-%d" % factor),
                         screen="%dx%dx24" % (1280 * factor, 1024 * factor))
    try:
        desk.start_wm()
        desk.set_resources("Xft.dpi:\t%d\n" % (96 * factor))
        proc = desk.start(native_binary)
        spans = measure_program("factor %d" % factor, proc, desk.env, desk.display,
                                lambda: [proc.pid], desk.xvfb.pid,
                                ["default size", "maximised"], seconds, late=False)
        return {case: by_span["first"] for case, by_span in spans.items()}
    finally:
        desk.close()


def factors_main(argv):
    native_binary = os.path.join(argv[0], "vintalume")
    runs = int(argv[1]) if len(argv) > 1 else 3
    seconds = float(argv[2]) if len(argv) > 2 else 30.0
    work = tempfile.mkdtemp(prefix="vl-factors-")
    print("%d runs, %g s a span, %d cores; load before: %s"
          % (runs, seconds, os.cpu_count(), open("/proc/loadavg").read().strip()), flush=True)
    all_met = True
    for run in range(1, runs + 1):
        order = (1, 2) if run % 2 else (2, 1)
        got = {f: one_factor(os.path.join(work, str(run)), f, native_binary, seconds)
               for f in order}
        for case in ("default size", "maximised"):
            whole = {f: got[f][case][0] + got[f][case][1] for f in (1, 2)}
            ratio = whole[2] / whole[1] if whole[1] > 0 else float("nan")
            met = ratio <= FACTOR_GOAL
            all_met = all_met and met
            c1, c2 = got[1][case][2], got[2][case][2]
            print("  run %d, %s (factor 1 client %dx%d, factor 2 X window %dx%d): factor 2 / "
                  "factor 1 whole system %.3f (goal at most %.1f: %s); program only %.3f"
                  % (run, case, c1[0], c1[1], c2[0], c2[1], ratio, FACTOR_GOAL,
                     "met" if met else "NOT met",
                     got[2][case][0] / got[1][case][0] if got[1][case][0] > 0 else float("nan")),
                  flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    print("goals %s" % ("met" if all_met else "NOT met"))
    return 0 if all_met else 1


def compare_main(argv):
    binaries = {"A": os.path.join(argv[0], "vintalume"), "B": os.path.join(argv[1], "vintalume")}
    runs = int(argv[2]) if len(argv) > 2 else 3
    seconds = float(argv[3]) if len(argv) > 3 else 30.0
    work = tempfile.mkdtemp(prefix="vl-compare-")
    print("%d runs, %g s a span, %d cores; A %s, B %s; load before: %s"
          % (runs, seconds, os.cpu_count(), argv[0], argv[1],
             open("/proc/loadavg").read().strip()), flush=True)
    for run in range(1, runs + 1):
        order = ("A", "B") if run % 2 else ("B", "A")
        for screen, cases in SCREENS:
            desk = NativeSession(os.path.join(work, "%d-%s" % (run, screen)), screen=screen)
            try:
                desk.start_wm()
                got = {}
                for which in order:
                    proc = desk.start(binaries[which])
                    got[which] = measure_program(which, proc, desk.env, desk.display,
                                                 lambda: [proc.pid], desk.xvfb.pid, cases,
                                                 seconds, False)
            finally:
                desk.close()
            for case in cases:
                whole = {w: got[w][case]["first"][0] + got[w][case]["first"][1] for w in "AB"}
                print("  run %d, screen %s, %s: B/A whole system %.3f, program %.3f, X server %.3f"
                      % (run, screen.rsplit("x", 1)[0], case,
                         whole["B"] / whole["A"] if whole["A"] > 0 else float("nan"),
                         got["B"][case]["first"][0] / got["A"][case]["first"][0]
                         if got["A"][case]["first"][0] > 0 else float("nan"),
                         got["B"][case]["first"][1] / got["A"][case]["first"][1]
                         if got["A"][case]["first"][1] > 0 else float("nan")), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--factors":
        return factors_main(sys.argv[2:])
    if len(sys.argv) > 3 and sys.argv[1] == "--compare":
        return compare_main(sys.argv[2:])
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    native_binary = os.path.join(sys.argv[1], "vintalume")
    exe = os.path.join(sys.argv[2], "vintalume.exe")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    work = tempfile.mkdtemp(prefix="vl-whole-system-")
    print("%d runs, %g s a span, %d cores; load before: %s"
          % (runs, seconds, os.cpu_count(), open("/proc/loadavg").read().strip()), flush=True)
    all_met = True
    for run in range(1, runs + 1):
        print("run %d (%s first)" % (run, "native" if run % 2 else "wine"), flush=True)
        for screen, cases in SCREENS:
            n, w = one_screen(os.path.join(work, "%d-%s" % (run, screen)), screen, cases,
                              native_binary, exe, seconds, run % 2 == 1)
            for case in cases:
                native = n[case]["first"]
                native_whole = native[0] + native[1]
                for span in ["first", "late"]:
                    wine = w[case][span]
                    wine_whole = wine[0] + wine[1]
                    ratio = native_whole / wine_whole if wine_whole > 0 else float("nan")
                    program_ratio = native[0] / wine[0] if wine[0] > 0 else float("nan")
                    goal = GOALS[(screen, case)]
                    met = ratio <= goal
                    all_met = all_met and met
                    print("  run %d, screen %s, %s (native client %dx%d), Wine's %s span: "
                          "native/Wine whole system %.3f (goal at most %.2f: %s); program only %.3f"
                          % (run, screen.rsplit("x", 1)[0], case, native[2][0], native[2][1], span,
                             ratio, goal, "met" if met else "NOT met", program_ratio), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    print("goals %s" % ("met" if all_met else "NOT met"))
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
