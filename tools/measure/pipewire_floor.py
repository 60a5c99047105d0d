#!/usr/bin/python3
"""What a PipeWire server (pipewire, wireplumber and pipewire-pulse, 48,000 Hz float stereo, a
null sink for the card, as tools/measure/sound_cpu.py sets it up) costs with no stream, and with
one stream of other clients playing silence: PulseAudio's pacat at its default latency and at
2 s, in the clip's own format and in the sink's, with a node.latency asked for in its
properties, stopped (SIGSTOP) while its stream stays connected, and PipeWire's own pw-cat. The
floor under what the program's sound can cost on such a server: the program's own stream is one
of these.

Usage, from the repository's root:
  python3 -m tools.measure.pipewire_floor [--runs N] [--seconds S] [--cores 11-14]

Every process is pinned to the cores given. Each client gets a fresh server and 3 s to settle
(a stopped one 3 s more); CPU is time on a CPU from /proc's schedstat of every thread over S
seconds (30), of each server process and of the client. With several runs the clients
alternate their order. The load average is printed before and after.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from harness.pipewire_session import PipeWireServer
from tools.measure.sound_cpu import cores_of, process_cpu

CLIP = ["--format=u8", "--rate=22050", "--channels=1"]
QUIET = ["--latency-msec=2000", "--process-time-msec=500"]
# (name, the client's command, whether it is stopped once it plays)
CLIENTS = [
    ("no stream", None, False),
    ("pacat, the clip's format, default latency", ["pacat"] + CLIP, False),
    ("pacat, the clip's format, 2 s", ["pacat"] + CLIP + QUIET, False),
    ("pacat, the sink's format, 2 s",
     ["pacat", "--format=float32le", "--rate=48000", "--channels=2"] + QUIET, False),
    ("pacat, the clip's format, 2 s, node.latency 8192/48000",
     ["pacat"] + CLIP + QUIET + ["--property=node.latency=8192/48000"], False),
    ("pacat, the clip's format, 2 s, stopped", ["pacat"] + CLIP + QUIET, True),
    ("pw-cat, the clip's format, latency 2048",
     ["pw-cat", "--playback", "--format=u8", "--rate=22050", "--channels=1", "--latency=2048",
      "-"], False),
]


def one(work, argv, stopped, seconds):
    server = PipeWireServer(work)
    client = None
    try:
        env = dict(server.env)
        env.update(server.client_env())
        if argv is not None:
            with open("/dev/zero", "rb") as silence:
                client = subprocess.Popen(argv, env=env, stdin=silence,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3.0)
        if client is not None:
            if client.poll() is not None:
                raise RuntimeError("%s ended at once" % argv[0])
            if server.playing_clients() == 0:
                raise RuntimeError("%s plays nothing on the server" % argv[0])
        if stopped:
            os.kill(client.pid, signal.SIGSTOP)
            time.sleep(3.0)
        pids = list(server.pids) + ([client.pid] if client else [])
        before = {p: process_cpu(p) for p in pids}
        time.sleep(seconds)
        spent = {p: process_cpu(p) - before[p] for p in pids}
        names = {p: open("/proc/%d/comm" % p).read().strip() for p in server.pids}
        return ({names[p]: spent[p] for p in server.pids},
                spent[client.pid] if client else 0.0)
    finally:
        if client is not None:
            if stopped:
                os.kill(client.pid, signal.SIGCONT)
            client.kill()
            client.wait()
        server.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--cores", default="11-14")
    args = ap.parse_args()
    os.sched_setaffinity(0, cores_of(args.cores))
    work = tempfile.mkdtemp(prefix="vl-pipewire-floor-")
    print("%d runs, %g s a span, pinned to cores %s; load before: %s"
          % (args.runs, args.seconds, args.cores, open("/proc/loadavg").read().strip()),
          flush=True)
    for run in range(1, args.runs + 1):
        order = CLIENTS if run % 2 else list(reversed(CLIENTS))
        for i, (name, argv, stopped) in enumerate(order):
            server, client = one(os.path.join(work, "%d-%d" % (run, i)), argv, stopped,
                                 args.seconds)
            print("  run %d %-56s server %.3f s (%s), client %.3f s, together %.3f s"
                  % (run, name, sum(server.values()),
                     ", ".join("%s %.3f" % kv for kv in server.items()), client,
                     sum(server.values()) + client), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
