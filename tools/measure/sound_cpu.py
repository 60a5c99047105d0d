#!/usr/bin/python3
"""What the native program's sound costs: the loop playing on a PulseAudio server and on a
PipeWire one (pipewire-pulse with wireplumber), each of the test's own, set up as a desktop's
(PulseAudio's default 44,100 Hz 16-bit stereo, PipeWire's 48,000 Hz float stereo, a null sink
in place of the sound card), beside the program with no sound server at all.

Usage, from the repository's root:
  python3 -m tools.measure.sound_cpu NATIVE_BUILD_DIR [NATIVE_BUILD_DIR_B] [--runs N]
                                     [--seconds S] [--cores 11-14]

Every process (Xvfb, the sound server's, the program) is pinned to the cores given (four by
default, the machine's last). Each run measures every setup once, on a fresh display and a
fresh server, after 3 s of settling: CPU (time on a CPU from /proc's schedstat, of every
thread) over S seconds (30) of the
program's main thread, of its other threads (the sound: SDL's audio thread, the device
thread, SDL's device watcher), of the sound server's processes and of the X server, and the
program's wake-ups a second (context switches of all its threads). With two builds, A and B
alternate which goes first, run by run. The load average is printed before and after.
"""
import argparse
import os
import sys
import tempfile
import time

from harness import watching, xwin
from harness.native_session import NativeSession
from harness.pipewire_session import PipeWireServer
from harness.pulse_session import PulseServer
from harness.waiting import wait_exit

SETUPS = [
    ("no sound server", None),
    ("PulseAudio", lambda work: PulseServer(work, rate=44100, channels=2,
                                            sample_format="s16le")),
    ("PipeWire", PipeWireServer),
]


def on_cpu(path):
    """Seconds on a CPU of a process or thread, from its schedstat (nanoseconds), or None."""
    try:
        with open(path + "/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return None


def thread_figures(pid):
    """{tid: (cpu seconds, context switches)} of a process's threads."""
    out = {}
    try:
        tids = [int(t) for t in os.listdir("/proc/%d/task" % pid)]
    except OSError:
        return out
    for tid in tids:
        path = "/proc/%d/task/%d" % (pid, tid)
        try:
            switches = 0
            with open(path + "/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except (OSError, ValueError):
            continue
        cpu = on_cpu(path)
        if cpu is not None:
            out[tid] = (cpu, switches)
    return out


def process_cpu(pid):
    """Seconds on a CPU of all of a process's threads."""
    return sum(cpu for cpu, _ in thread_figures(pid).values())


def server_pids(server):
    if server is None:
        return []
    if isinstance(server, PulseServer):
        return [server.proc.pid]
    return server.pids


def one(work, binary, make_server, seconds):
    session = NativeSession(work)
    server = make_server(session.work_dir) if make_server else None
    proc = None
    try:
        env = server.client_env() if server else {}
        proc = session.start(binary, (), env)
        wid = watching.wait_main_window(proc, session.env, 30)
        time.sleep(3.0)
        if server is not None and server.playing_clients() == 0:
            raise RuntimeError("nothing plays on the server")
        others = server_pids(server) + [session.xvfb.pid]
        before_threads = thread_figures(proc.pid)
        before = {p: process_cpu(p) for p in others}
        time.sleep(seconds)
        after_threads = thread_figures(proc.pid)
        after = {p: process_cpu(p) for p in others}
        main_cpu = sound_cpu = 0.0
        switches = 0
        for tid, (cpu, sw) in after_threads.items():
            c0, s0 = before_threads.get(tid, (0.0, 0))
            if tid == proc.pid:
                main_cpu += cpu - c0
            else:
                sound_cpu += cpu - c0
            switches += sw - s0
        spent = {p: after[p] - before[p] for p in others}
        xserver = spent.get(session.xvfb.pid, 0.0)
        server_cpu = sum(v for p, v in spent.items() if p != session.xvfb.pid)
        xwin.request_close(wid, session.display)
        wait_exit(proc, 20)
        return dict(main=main_cpu, sound=sound_cpu, server=server_cpu, x=xserver,
                    wakeups=switches / seconds)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        if server is not None:
            server.close()
        session.close()


def cores_of(text):
    first, _, last = text.partition("-")
    return set(range(int(first), int(last or first) + 1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("builds", nargs="+")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=30.0)
    n = os.cpu_count()
    ap.add_argument("--cores", default="%d-%d" % (n - 4, n - 1))
    ap.add_argument("--only", default="", help="setups whose names contain this")
    args = ap.parse_args()
    os.sched_setaffinity(0, cores_of(args.cores))
    binaries = [os.path.join(b, "vintalume") for b in args.builds]
    names = "AB"[:len(binaries)]
    work = tempfile.mkdtemp(prefix="vl-sound-cpu-")
    print("%d runs, %g s a span, pinned to cores %s; %s; load before: %s"
          % (args.runs, args.seconds, args.cores,
             ", ".join("%s %s" % (w, b) for w, b in zip(names, args.builds)),
             open("/proc/loadavg").read().strip()), flush=True)
    for run in range(1, args.runs + 1):
        order = list(zip(names, binaries))
        if run % 2 == 0:
            order.reverse()
        for setup, make in SETUPS:
            if args.only not in setup:
                continue
            for which, binary in order:
                f = one(os.path.join(work, "%d-%s-%s" % (run, setup.split()[0], which)), binary,
                        make, args.seconds)
                print("  run %d %s %-16s program main %.3f s, sound threads %.3f s, sound server "
                      "%.3f s, X server %.3f s; sound %.3f s, whole %.3f s; %.1f wake-ups/s"
                      % (run, which, setup, f["main"], f["sound"], f["server"], f["x"],
                         f["sound"] + f["server"], f["main"] + f["sound"] + f["server"] + f["x"],
                         f["wakeups"]), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
