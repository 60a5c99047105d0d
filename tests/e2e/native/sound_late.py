"""The native program's sound when no device can be opened at its start: the sound server
appears only some seconds after the program (a login's autostarts race each other), or the
address space is too small for the first open and grows later. Each time the loop must play
once a device can be had, from the clip's first sample. Each run has its own Xvfb and
PulseAudio server (harness/pulse_session.py). Used by test_sound_faults.py."""
import os
import resource
import time

from harness.cases import expect
from harness.native_session import NativeSession
from harness.pulse_session import PulseServer
from harness.waiting import poll, running
from tests.e2e.native.sound_faults import (CLIP_RATE, CLIP_SAMPLES, SERVER_START_EDGE,
                                           clip_periods, close_asked, first_picture,
                                           loop_clip, one_stream_of, recorded)

# A device is looked for every 2 s: from the server's coming to the loop playing on it.
SOUND_WITHIN = 5.0
# Room for the program and its window (60 MiB is), too little for a connection to the sound
# server with its thread (120 MiB is enough): the first open fails (the case checks that it did).
ADDRESS_SPACE = 80 << 20

# (name, seconds from the start to the server's address answering, address space at the start)
CASES = [
    ("server after 0.5 s", 0.5, None),
    ("server after 2 s", 2.0, None),
    ("server after 5 s", 5.0, None),
    ("address space at 80 MiB for the first open, then unlimited", 1.0, ADDRESS_SPACE),
]


def _limited(limit):
    def limit_address_space():
        resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
    return limit_address_space


def run_case(binary, work_dir, res_dir, tag, after, limit, extra_env=None):
    """Starts the program with no device to be had, gives it one `after` seconds on (the server
    made reachable at the address the program has, or the address space unlimited), and checks
    that the loop then plays from its first sample, period after period. Returns the seconds
    from the device's coming to the sound."""
    clip = loop_clip(res_dir)
    session = NativeSession(os.path.join(work_dir, tag))
    server = PulseServer(session.work_dir)
    try:
        # Where the program looks for its server: nothing there until the case puts it there;
        # in the session's own runtime folder, which no later run has, so that a program an
        # earlier run left running never finds this run's server.
        address = os.path.join(session.runtime, "late-server")
        env = dict(extra_env or {}, PULSE_SERVER="unix:" + (server.socket if limit else address))
        path = os.path.join(session.work_dir, "played.raw")
        server.record(path)
        poll(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10)
        started = time.monotonic()
        name = "late"
        proc = session.start(binary, (), env, name=name,
                             preexec_fn=_limited(limit) if limit else None)
        with running(proc):
            wid = first_picture(proc, session.env, session, name)
            time.sleep(max(0.0, started + after - time.monotonic()))
            expect(server.playing_clients() == 0, "a stream played before the device could be had")
            if limit:
                resource.prlimit(proc.pid, resource.RLIMIT_AS,
                                 (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            else:
                os.symlink(server.socket, address)
            came = time.monotonic()
            expect(poll(lambda: server.playing_clients() > 0, SOUND_WITHIN),
                   "no sound %.0f s after the device could be had" % SOUND_WITHIN)
            took = time.monotonic() - came
            out = recorded(path, os.path.getsize(path) + 3 * CLIP_SAMPLES,
                           10 + 3 * CLIP_SAMPLES / CLIP_RATE)
            one_stream_of(server, proc)
            # Silence while there was no device, then the clip from its first sample.
            clip_periods(out, clip, SERVER_START_EDGE)
            close_asked(proc, wid, session, name)
            return took
    finally:
        server.close()
        session.close()
