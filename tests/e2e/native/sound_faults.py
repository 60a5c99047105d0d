"""The native program's sound when the desktop's sound server misbehaves: the server stopped
(SIGSTOP) as the program starts, the server killed and started again while it plays, and no
thread to be had for the sound. Each run has its own Xvfb and PulseAudio server
(harness/pulse_session.py). Used by test_sound_faults.py."""
import os
import resource
import time

import numpy as np

from harness import watching, xwin
from harness.cases import expect
from harness.native_session import NativeSession
from harness.pulse_session import PulseServer
from harness.waiting import poll, running, wait_exit

CLIP_SAMPLES = 29319
CLIP_RATE = 22050
WINDOW_TIMEOUT = 30
# From the start to the first picture on screen with the sound server stopped: what a start
# takes anyway (well under a second here) and a margin; before, the window never came.
FIRST_FRAME_STOPPED = 3.0
# From a new server's start to the loop playing on it: the device is looked for every 2 s.
SOUND_BACK = 8.0


def loop_clip(res_dir):
    with open(os.path.join(res_dir, "loop.wav"), "rb") as f:
        wav = f.read()
    expect(wav[22:36] == bytes.fromhex("0100 2256 0000 2256 0000 0100 0800".replace(" ", "")),
           "loop.wav is not 8-bit mono 22,050 Hz")
    return np.frombuffer(wav[56:56 + CLIP_SAMPLES], np.uint8)


# A sound server mixes a new stream in by rendering again what it had rendered without it; its
# monitor has passed that first rendering on by then, so up to this much of a stream's start can
# reach the recorder as silence in place of the clip's own near-silent opening.
SERVER_START_EDGE = CLIP_RATE // 20


def clip_periods(out, clip, start_edge=0, from_silence=True):
    """Where the 8-bit clip starts in `out` and how many whole periods follow, back to back;
    raises Failure unless out is silence, then the clip from its first sample, period after
    period with no gap, overlap or burst. Within the first `start_edge` samples of the first
    period, silence may stand for the clip (what a sound server's monitor shows of a stream's
    start). Without `from_silence`, what comes before the first whole period may be anything
    (a recording that began while the clip played)."""
    expect(len(out) > len(clip), "only %d samples" % len(out))
    c = clip.astype(np.float64) - 128
    o = out.astype(np.float64) - 128
    n = 1 << int(np.ceil(np.log2(len(o) + len(c))))
    corr = np.fft.irfft(np.fft.rfft(o, n) * np.conj(np.fft.rfft(c, n)), n)[:len(o) - len(c) + 1]
    energy = float(np.dot(c, c))
    peaks = [i for i in range(len(corr)) if corr[i] > 0.999 * energy]
    expect(peaks, "the clip appears nowhere in the audio")
    gaps = set(np.diff(peaks).tolist())
    expect(gaps <= {len(clip)}, "the clip recurs at gaps of %s samples, not %d"
           % (sorted(gaps), len(clip)))
    def wrong_in(at, edge):
        seg = out[at:at + len(clip)]
        wrong = seg != clip
        wrong[:edge] &= seg[:edge] != 128
        return wrong

    first = peaks[0]
    # A start whose opening came out partly as silence matches less well than the periods
    # after it: it is the first period if silence is all that differs.
    earlier = first - len(clip)
    if start_edge and earlier >= 0 and not wrong_in(earlier, start_edge).any():
        first = earlier
    periods = (len(out) - first) // len(clip)
    for k in range(periods):
        wrong = wrong_in(first + k * len(clip), start_edge if k == 0 else 0)
        expect(not wrong.any(), "period %d differs from the clip in %d samples"
               % (k, int(np.sum(wrong))))
    if from_silence:
        expect(np.all(out[:first] == 128), "something other than silence before the first clip")
    return first, periods


def first_picture(proc, env, session, name):
    wid = watching.wait_main_window(proc, env, WINDOW_TIMEOUT, lambda: session.stderr_of(name))
    expect(watching.wait_drawn(wid, env, WINDOW_TIMEOUT), "the window shows nothing")
    return wid


def recorded(path, samples, timeout):
    poll(lambda: os.path.exists(path) and os.path.getsize(path) >= samples, timeout)
    with open(path, "rb") as f:
        return np.frombuffer(f.read(), np.uint8)


def one_stream_of(server, proc):
    """Exactly one stream plays into the case's server, and it is the program's: two at once
    would be heard as the loop twice over, a fraction of a second apart."""
    streams = server.stream_processes()
    expect(streams == [proc.pid], "streams of the processes %s play into the server, not one "
           "of the program's (%d)" % (streams, proc.pid))


def close_asked(proc, wid, session, name):
    """A close request ends the program with 0 and nothing from a sanitiser (whose report of a
    leak also makes the exit code 1)."""
    xwin.request_close(wid, session.display)
    code = wait_exit(proc, 20)
    expect(code is not None, "still running 20 s after a close request")
    said = session.stderr_of(name)
    expect("Sanitizer" not in said, "a sanitiser's report: %s" % said[-1500:])
    expect(code == 0, "exit code %d after a close request, not 0" % code)


def server_stopped_at_start(binary, work_dir, res_dir, tag, extra_env=None):
    """The sound server is stopped (SIGSTOP) when the program starts: the window and its first
    picture come on time; once the server goes on, the loop plays. Returns the seconds to the
    first picture."""
    clip = loop_clip(res_dir)
    session = NativeSession(os.path.join(work_dir, tag))
    server = PulseServer(session.work_dir)
    try:
        server.pause()
        started = time.monotonic()
        proc = session.start(binary, (), dict(extra_env or {}, **server.client_env()), name=tag)
        with running(proc):
            wid = first_picture(proc, session.env, session, tag)
            took = time.monotonic() - started
            expect(took <= FIRST_FRAME_STOPPED, "the first picture came %.2f s after the start "
                   "with the sound server stopped" % took)
            server.resume()
            path = os.path.join(session.work_dir, "played.raw")
            server.record(path)
            out = recorded(path, 3 * CLIP_SAMPLES, SOUND_BACK + 3 * CLIP_SAMPLES / CLIP_RATE)
            one_stream_of(server, proc)
            clip_periods(out, clip, SERVER_START_EDGE, from_silence=False)
            close_asked(proc, wid, session, tag)
            return took
    finally:
        server.close()
        session.close()


def server_restarted(binary, work_dir, res_dir, tag, extra_env=None):
    """The sound server is killed while the loop plays and another takes its place: within a
    few seconds the loop plays on the new one, from the clip's first sample on, period after
    period, with nothing made up for the time in between. Returns the seconds from the new
    server's start to the first sound on it."""
    clip = loop_clip(res_dir)
    session = NativeSession(os.path.join(work_dir, tag))
    first = PulseServer(session.work_dir)
    second = None
    try:
        proc = session.start(binary, (), dict(extra_env or {}, **first.client_env()), name=tag)
        with running(proc):
            wid = first_picture(proc, session.env, session, tag)
            before = os.path.join(session.work_dir, "before.raw")
            first.record(before)
            heard = recorded(before, CLIP_SAMPLES, 10)
            expect(first.playing_clients() > 0 and np.any(heard != 128),
                   "nothing plays on the first server")
            first.kill()
            time.sleep(1)
            again = os.path.join(session.work_dir, "again")
            os.makedirs(again, exist_ok=True)
            second = PulseServer(again)
            after = os.path.join(session.work_dir, "after.raw")
            second.record(after)
            poll(lambda: os.path.exists(after) and os.path.getsize(after) > 0, 10)
            # Reachable at the old address only now, with its recorder on: the whole of what the
            # program plays there is heard.
            if os.path.lexists(first.socket):
                os.unlink(first.socket)
            os.symlink(second.socket, first.socket)
            back = time.monotonic()
            played = poll(lambda: second.playing_clients() > 0, SOUND_BACK)
            took = time.monotonic() - back
            expect(played, "no sound on the new server %.0f s after it started" % SOUND_BACK)
            out = recorded(after, 3 * CLIP_SAMPLES, 10)
            one_stream_of(second, proc)
            clip_periods(out, clip, SERVER_START_EDGE)
            expect(proc.poll() is None, "the program ended")
            close_asked(proc, wid, session, tag)
            return took
    finally:
        if second is not None:
            second.close()
        first.close()
        session.close()


def _limit_data():
    # Room for the program, none for another thread's stack.
    resource.setrlimit(resource.RLIMIT_DATA, (8 << 20, 8 << 20))


def no_thread_for_sound(binary, work_dir, tag, extra_env=None):
    """No thread can be created for the sound (the data segment limited to 8 MiB, SDL's dummy
    audio driver): the program runs on, silent, and a close ends it with 0."""
    session = NativeSession(os.path.join(work_dir, tag))
    try:
        env = dict(extra_env or {}, SDL_AUDIODRIVER="dummy")
        proc = session.start(binary, (), env, name=tag, preexec_fn=_limit_data)
        with running(proc):
            wid = first_picture(proc, session.env, session, tag)
            time.sleep(1)
            expect(proc.poll() is None, "ended with %s" % proc.returncode)
            close_asked(proc, wid, session, tag)
    finally:
        session.close()
