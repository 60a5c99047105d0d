#!/usr/bin/python3
"""Measures a running program: the animation steps it puts on screen per second, and the CPU
time its processes use over the same span.

Steps are counted from the screen alone. Screenshots are taken back to back; each is looked up
among the 105 pictures the reference composes, which names its state n (tick n mod 105). The
steps between two screenshots are (n2 - n1) mod 105, exact as long as fewer than 105 ticks
(10.5 s) pass between them. Summed over the span, they count every step presented, including
those that no screenshot saw. A screenshot that matches no state (say, one taken mid-resize) is
counted and skipped.

CPU time is utime + stime from /proc/PID/stat, read at both ends of the span, for each process
given (the program and whatever serves it, such as wineserver).

As a tool, for a window on an X display, from the repository's root:
  python3 -m tools.measure.steps --display :N --window-name REGEX --client WxH --res-dir res --pids P[,P...]
             [--seconds 30] [--crop X,Y]
"""
import argparse
import os
import sys
import time

from harness import reference, xwin

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of a process in seconds, or None once it has gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    # The command name may hold blanks; the fields after it are fixed.
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def measure(capture, states, seconds, pids):
    """Watches for `seconds`; returns a dict of the figures."""
    cpu_start = {pid: cpu_seconds(pid) for pid in pids}
    started = time.monotonic()
    steps = shots = unmatched = 0
    first = last = None
    first_time = last_time = None
    while time.monotonic() - started < seconds:
        shot = capture()
        now = time.monotonic()
        shots += 1
        match = states.match(shot)
        if not match:
            unmatched += 1
            continue
        n = match[0]
        if last is None:
            first, first_time = n, now
        else:
            steps += reference.steps_between(last, n)
        last, last_time = n, now
    elapsed = time.monotonic() - started
    cpu_end = {pid: cpu_seconds(pid) for pid in pids}
    cpu = {}
    for pid in pids:
        if cpu_start[pid] is not None and cpu_end[pid] is not None:
            cpu[pid] = (process_name(pid), cpu_end[pid] - cpu_start[pid])
    span = (last_time - first_time) if first_time is not None and last_time is not None else 0.0
    return {
        "elapsed": elapsed, "shots": shots, "unmatched": unmatched, "steps": steps,
        "span": span, "steps_per_second": steps / span if span > 0 else 0.0,
        "first_state": first, "cpu": cpu,
    }


def report(figures, label=""):
    lines = []
    head = label + ": " if label else ""
    lines.append("%ssteps presented: %d in %.2f s = %.2f steps/s (%d screenshots, %d matched "
                 "no state)" % (head, figures["steps"], figures["span"],
                                figures["steps_per_second"], figures["shots"],
                                figures["unmatched"]))
    total = 0.0
    for pid, (name, secs) in sorted(figures["cpu"].items()):
        lines.append("%s  cpu %-18s pid %-7d %.2f s (%.1f%% of one core)"
                     % (head, name, pid, secs, 100.0 * secs / figures["elapsed"]))
        total += secs
    lines.append("%s  cpu total %.2f s over %.1f s (%.1f%% of one core)"
                 % (head, total, figures["elapsed"], 100.0 * total / figures["elapsed"]))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--display", required=True)
    ap.add_argument("--window-name", required=True)
    ap.add_argument("--client", required=True, help="WxH of the client area")
    ap.add_argument("--crop", help="X,Y of the client area within the X window")
    ap.add_argument("--res-dir", required=True)
    ap.add_argument("--pids", default="")
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--label", default="")
    args = ap.parse_args()
    env = dict(os.environ, DISPLAY=args.display)
    width, height = (int(v) for v in args.client.lower().split("x"))
    crop = None
    if args.crop:
        x, y = (int(v) for v in args.crop.split(","))
        crop = (x, y, width, height)
    wid = xwin.wait_for_window(args.window_name, env, 60)
    states = reference.States(reference.load_assets(args.res_dir), width, height)
    pids = [int(p) for p in args.pids.split(",") if p]
    figures = measure(lambda: xwin.capture(wid, env, crop), states, args.seconds, pids)
    print(report(figures, args.label))
    return 0 if figures["steps"] > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
