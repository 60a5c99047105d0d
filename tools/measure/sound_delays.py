#!/usr/bin/python3
"""How long the native program's sound takes to start and to stop, as a sound server's sink
plays it: on a PulseAudio server and on a PipeWire one of the run's own, the sink's monitor
recorded with 5 ms of latency and every block of it timed as it comes.

Usage, from the repository's root:
  python3 -m tools.measure.sound_delays NATIVE_BUILD_DIR RES_DIR [RUNS]

The start: from exec to the clip's first sample at the sink (the program calls PlaySoundA while
it creates its window, about 100 ms after exec; the figure includes that). The stop: the close
request is sent while a bark plays (on a connection opened before); from it to the last sound
at the sink (the program stops the loop as it ends). Both include the recorder's latency; a
sample counts as sound when it is more than 4 steps from silence.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

from harness import watching
from harness.native_session import NativeSession
from harness.pipewire_session import PipeWireServer
from harness.pulse_session import PulseServer
from harness.waiting import poll, wait_exit
from tests.e2e.native.sound_faults import CLIP_RATE, loop_clip
from tools.measure.start_and_exit import WindowFinder

SERVERS = [("PulseAudio", PulseServer), ("PipeWire", PipeWireServer)]
SINK = "vl_capture"


class TimedRecorder:
    """The sink's monitor as 8-bit mono at the clip's rate, each block with its arrival time."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parec", "--server=unix:" + server.socket, "-d", SINK + ".monitor", "--raw",
             "--format=u8", "--rate=%d" % CLIP_RATE, "--channels=1", "--latency-msec=5"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.blocks = []  # (arrival time, bytes)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            data = os.read(self.proc.stdout.fileno(), 4096)
            if not data:
                return
            self.blocks.append((time.monotonic(), data))

    def samples(self):
        return np.frombuffer(b"".join(b for _, b in self.blocks), np.uint8)

    def time_of(self, index):
        """When the block holding sample `index` came."""
        at = 0
        for t, data in self.blocks:
            at += len(data)
            if at > index:
                return t
        return None

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def one(binary, clip, make_server, work):
    session = NativeSession(work)
    server = make_server(session.work_dir)
    rec = None
    proc = None
    finder = None
    try:
        rec = TimedRecorder(server)
        poll(lambda: len(rec.blocks) > 0, 10)
        t_exec = time.monotonic()
        proc = session.start(binary, (), server.client_env())
        wid = watching.wait_main_window(proc, session.env, 30)
        finder = WindowFinder(session.display)
        poll(lambda: np.any(rec.samples() != 128), 10)
        time.sleep(1.5)
        out = rec.samples()
        burst = int(np.argmax(np.abs(clip.astype(int) - 128) > 4))
        first = int(np.argmax(np.abs(out.astype(int) - 128) > 4)) - burst  # the clip's first
        t_first = rec.time_of(first + burst)
        # The close request while a bark plays: wait for the next period's first bark.
        period = len(clip)
        now = len(rec.samples())
        target = first + ((now - first) // period + 1) * period + burst + 200
        poll(lambda: len(rec.samples()) > target, 5, interval=0.002)
        t_close = finder.request_close(wid)
        wait_exit(proc, 20)
        time.sleep(1.0)
        out = rec.samples()
        loud = np.nonzero(np.abs(out.astype(int) - 128) > 4)[0]
        t_stop = rec.time_of(int(loud[-1]))
        return t_first - t_exec, t_stop - t_close
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        if finder is not None:
            finder.close()
        if rec is not None:
            rec.close()
        server.close()
        session.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary = os.path.join(sys.argv[1], "vintalume")
    clip = loop_clip(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="vl-sound-delays-")
    print("load before: %s" % open("/proc/loadavg").read().strip())
    for name, make in SERVERS:
        for run in range(1, runs + 1):
            start, stop = one(binary, clip, make, os.path.join(work, "%s-%d" % (name, run)))
            print("%-10s run %d: start %.0f ms after exec, stop %.0f ms after the close request"
                  % (name, run, 1000 * start, 1000 * stop), flush=True)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
