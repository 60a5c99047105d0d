#!/usr/bin/python3
"""The native program and the Windows program under Wine, measured one after the other on one
X display (Xvfb with openbox), each for the same span at the default size and then maximised.

Usage, from the repository's root:
  python3 -m tools.measure.side_by_side NATIVE_BUILD_DIR WINDOWS_BUILD_DIR RES_DIR [SECONDS]

For each program and span:
- steps per second, from the screen alone: the window is grabbed 50 times a second (XGetImage
  on a kept-open connection) and each picture is looked up among the 105 composed states, which
  names its tick n mod 105; the steps between two pictures are (n2 - n1) mod 105. Their sum over
  the span, divided by the time between the first and the last picture that changed state,
  is the rate (each end is known to within one grab interval, 20 ms, so to 0.1 % over 30 s).
  Maximised, the pictures are large and only the CPU is taken.
- CPU: utime + stime of each process from /proc/PID/stat over the span. For Wine the
  program's process and wineserver count as the program; Wine's service processes of the
  prefix are listed apart.
- wake-ups: voluntary context switches of every thread of the process over the span, per
  second and per step; a thread that sleeps until its next tick and is woken for nothing else
  adds one per tick, plus one for each wait on the display server inside a step.
- peak resident memory: VmHWM of each process at the end.
Then each is closed with Alt+F4 and its exit code shown.
"""
import os
import sys
import time

from harness import reference, watching, xwin
from harness.native_session import NativeSession
from harness.sizes import OUTER as NATIVE_OUTER, WINE_CLIENT
from harness.waiting import poll, wait_exit
from harness.wine_session import WineSession
from harness.xgrab import Grabber
from harness.xwin import net_wm_state
from tools.measure import steps as measure

GRAB_INTERVAL = 0.02


def status_field(pid, field):
    """A number field of /proc/PID/status (kB for memory), or None."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def wakeups(pid):
    """Voluntary context switches of each of the process's threads, by thread id."""
    counts = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for t in tasks:
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[t] = int(line.split()[1])
        except OSError:
            pass  # a thread that ended in between
    return counts


def wakeups_between(before, after):
    """Switches over a span: threads there at both ends by difference, new ones in full (a
    thread that ended in the span is not counted)."""
    return sum(n - before.get(t, 0) for t, n in after.items())


def span(pids, seconds, on_tick=None):
    """Runs for `seconds`, calling on_tick() as it goes; returns per-pid (cpu s, wake-ups)."""
    cpu0 = {p: measure.cpu_seconds(p) for p in pids}
    wake0 = {p: wakeups(p) for p in pids}
    started = time.monotonic()
    next_at = started
    while time.monotonic() - started < seconds:
        if on_tick:
            on_tick()
        next_at += GRAB_INTERVAL
        delay = next_at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    elapsed = time.monotonic() - started
    out = {}
    for p in pids:
        c1, w1 = measure.cpu_seconds(p), wakeups(p)
        if None not in (cpu0[p], c1, wake0[p], w1):
            out[p] = (c1 - cpu0[p], wakeups_between(wake0[p], w1))
    return elapsed, out


def count_steps(grabber, wid, states, pids, seconds):
    counter = _Counter(grabber, wid, states)
    elapsed, per_pid = span(pids, seconds, counter)
    return elapsed, per_pid, counter


class _Counter:
    """Steps between the first and the last change of state seen, and the time between them."""

    def __init__(self, grabber, wid, states):
        self.grabber, self.wid, self.states = grabber, wid, states
        self.grabs = self.unmatched = 0
        self.last = None
        self.steps = 0
        self.first_change = self.last_change = None

    def __call__(self):
        shot = self.grabber.grab(self.wid, self.states.width, self.states.height)
        now = time.monotonic()
        self.grabs += 1
        match = self.states.match(shot) if shot is not None else []
        if not match:
            self.unmatched += 1
            return
        n = match[0]
        if self.last is not None and n != self.last:
            if self.first_change is None:
                self.first_change = now  # the steps counted start here
            else:
                self.steps += reference.steps_between(self.last, n)
            self.last_change = now
        self.last = n

    def rate(self):
        if self.first_change is None or self.last_change == self.first_change:
            return 0.0, 0, 0.0
        seconds = self.last_change - self.first_change
        return self.steps / seconds, self.steps, seconds


def describe(label, elapsed, per_pid, names, counter=None):
    lines = []
    if counter is not None:
        rate, steps, secs = counter.rate()
        lines.append("%s: %.3f steps/s (%d steps in %.3f s; %d grabs, %d matched no state)"
                     % (label, rate, steps, secs, counter.grabs, counter.unmatched))
    total_cpu = 0.0
    for pid, (cpu, wake) in sorted(per_pid.items()):
        lines.append("%s:   %-16s pid %-7d cpu %6.3f s (%5.2f%% of a core)  wake-ups %6.1f/s"
                     % (label, names.get(pid, "?"), pid, cpu, 100 * cpu / elapsed, wake / elapsed))
        total_cpu += cpu
    lines.append("%s:   total cpu %.3f s over %.1f s (%.2f%% of a core)"
                 % (label, total_cpu, elapsed, 100 * total_cpu / elapsed))
    return "\n".join(lines), total_cpu


def run_one(label, proc, env, display, client, assets, pids_of, seconds, grabber):
    """Measures one program; returns (default-size cpu of the counted processes, report)."""
    out = []
    wid = watching.wait_main_window(proc, env, 60)
    time.sleep(2.0)
    if client is None:
        extents = xwin.frame_extents(wid, env)
        if extents is None:
            raise RuntimeError("openbox set no _NET_FRAME_EXTENTS on the native window")
        left, right, top, bottom = extents
        # The native client is what openbox's frame leaves of the outer size.
        client = (NATIVE_OUTER[0] - left - right, NATIVE_OUTER[1] - top - bottom)
    counted, others, names = pids_of()
    states = reference.States(assets, *client)
    elapsed, per_pid, counter = count_steps(grabber, wid, states, counted + others, seconds)
    text, _ = describe(label + " default size", elapsed, per_pid, names, counter)
    out.append(text)
    cpu_default = sum(per_pid[p][0] for p in counted if p in per_pid)
    wake_main = sum(per_pid[p][1] for p in counted[:1] if p in per_pid) / elapsed
    rate = counter.rate()[0]
    out.append("%s default size: program cpu %.3f s (%.2f%%), program process wake-ups %.1f/s = "
               "%.2f per step" % (label, cpu_default, 100 * cpu_default / elapsed, wake_main,
                                  wake_main / rate if rate else float("nan")))

    net_wm_state(wid, display, True, "_NET_WM_STATE_MAXIMIZED_VERT",
                 "_NET_WM_STATE_MAXIMIZED_HORZ")
    grown = poll(lambda: watching.client_size(wid, env) != tuple(client), 10)
    time.sleep(1.0)
    size = watching.client_size(wid, env)
    elapsed, per_pid = span(counted + others, seconds)
    text, _ = describe("%s maximised %dx%d%s" % (label, size[0], size[1],
                                                 "" if grown else " (did not grow)"),
                       elapsed, per_pid, names)
    out.append(text)
    cpu_max = sum(per_pid[p][0] for p in counted if p in per_pid)
    out.append("%s maximised: program cpu %.3f s (%.2f%%)" % (label, cpu_max,
                                                              100 * cpu_max / elapsed))
    for p in counted:
        out.append("%s: peak resident memory of %s (pid %d): %s kB"
                   % (label, names.get(p, "?"), p, status_field(p, "VmHWM")))
    xwin.press(wid, ["alt+F4"], env)
    out.append("%s: exit code after Alt+F4: %s" % (label, wait_exit(proc, 30)))
    return cpu_default, rate, "\n".join(out)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    native_build, windows_build, res_dir = sys.argv[1:4]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    assets = reference.load_assets(res_dir)
    work = os.path.join(native_build, "side-by-side")
    wine = WineSession(os.path.join(work, "wine"))
    try:
        desk = NativeSession(os.path.join(work, "native"), display=wine.display)
        desk.start_wm()
        grabber = Grabber(wine.display)
        try:
            print("display %s with openbox; %g s a span; %d cores" % (wine.display, seconds,
                                                                    os.cpu_count()), flush=True)
            proc = desk.start(os.path.join(native_build, "vintalume"))
            native_cpu, native_rate, text = run_one(
                "native", proc, desk.env, wine.display, None, assets,
                lambda: ([proc.pid], [], {proc.pid: "vintalume"}), seconds, grabber)
            print(text, flush=True)

            proc = wine.start(os.path.join(windows_build, "vintalume.exe"))

            def wine_pids():
                found = wine.pids()
                server = [p for p, n in found.items() if n.startswith("wineserver")]
                services = [p for p in found if p != proc.pid and p not in server]
                names = dict(found)
                names[proc.pid] = "vintalume.exe"
                return [proc.pid] + server, services, names
            wine_cpu, wine_rate, text = run_one("wine", proc, wine.env, wine.display,
                                                WINE_CLIENT, assets, wine_pids, seconds, grabber)
            print(text, flush=True)
        finally:
            grabber.close()
            desk.close()
    finally:
        wine.close()
    ratio = native_cpu / wine_cpu if wine_cpu > 0 else float("nan")
    print("CPU at the default size: native %.3f s, Wine (program + wineserver) %.3f s: "
          "native/Wine = %.3f (goal at most 0.333)" % (native_cpu, wine_cpu, ratio))
    print("steps/s: native %.3f (goal 10.00 +- 0.02), Wine %.3f" % (native_rate, wine_rate))
    ok = abs(native_rate - 10.0) <= 0.02 and ratio <= 1 / 3
    print("goals %s" % ("met" if ok else "NOT met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
