"""The native program when the desktop fails under it: the X server killed while the program
runs (with and without a sound device open), and the program's window destroyed by another
client. Each run gets its own Xvfb, so that killing it touches nothing else.

Used by test_display_faults.py (a few runs of each, and the windowclose loop) and by
x_kill_loop.py (many runs of any)."""
import os
import signal
import subprocess
import time

from harness import boxes, watching, xwin
from harness.cases import Failure, expect
from harness.native_session import NativeSession
from harness.waiting import poll, running, wait_exit

WINDOW_TIMEOUT = 30
LOST_DISPLAY_EXIT = 1.0  # seconds from the kill to the program's exit
# For a build with AddressSanitizer: any report fails the run (it is more than one line on
# stderr, or a non-zero exit where 0 is wanted). libdbus, which SDL uses for the desktop's
# services, keeps a buffer to the end of every process; that leak is not the program's.
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
ASAN_ENV = {"LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % LSAN_SUPPRESSIONS}


def _shown(proc, session, name):
    """The program's main window, once it shows a picture: past its start-up and ticking."""
    wid = watching.wait_main_window(proc, session.env, WINDOW_TIMEOUT,
                                    lambda: session.stderr_of(name))
    watching.wait_drawn(wid, session.env, WINDOW_TIMEOUT)
    return wid


def _ended(proc, session, name, after):
    """The exit code, once the program has ended within 10 s of `after`, and what it said on
    stderr; fails on a hang or a signal."""
    code = wait_exit(proc, 10)
    said = session.stderr_of(name).strip().splitlines()
    expect(code is not None, "still running 10 s after %s (a hang)" % after)
    expect(code >= 0, "ended by signal %d after %s" % (-code, after))
    return code, said


def kill_x_server(binary, work_dir, sound, run=0, extra_env=None):
    """Starts the program on an Xvfb of its own, kills that Xvfb with SIGKILL, and checks the
    end: exit code 1 within a second, and one line on stderr naming the display it lost.
    Raises Failure otherwise. Returns the seconds from the kill to the exit."""
    session = NativeSession(os.path.join(work_dir, "x-kill-%d" % run))
    name = "x-kill-%s" % ("sound" if sound else "silent")
    extra = dict(extra_env or {})
    if sound:
        extra.update(SDL_AUDIODRIVER="disk",
                     SDL_DISKAUDIOFILE=os.path.join(session.work_dir, "audio.raw"))
    try:
        with running(session.start(binary, (), extra, name=name)) as proc:
            _shown(proc, session, name)
            if sound:
                path = extra["SDL_DISKAUDIOFILE"]
                expect(poll(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10),
                       "the sound device wrote nothing")
            said_before = len(session.stderr_of(name))
            killed = time.monotonic()
            os.kill(session.xvfb.pid, signal.SIGKILL)
            session.xvfb.wait()
            code = wait_exit(proc, 10)
            took = time.monotonic() - killed
            said = session.stderr_of(name)[said_before:].strip().splitlines()
            expect(code is not None,
                   "still running 10 s after the X server was killed (a hang)")
            expect(code >= 0, "ended by signal %d after the X server was killed" % -code)
            expect(code == 1, "exit code %d after the X server was killed, not 1" % code)
            expect(took <= LOST_DISPLAY_EXIT,
                   "took %.2f s to end after the X server was killed" % took)
            expect(len(said) == 1 and "lost the display %s" % session.display in said[0],
                   "stderr after the kill was %r, not one line naming %s"
                   % (said, session.display))
            return took
    finally:
        session.close()


def destroy_window(binary, work_dir, how, extra_env=None, wm=False, run=0):
    """Another client destroys the program's window (xdotool windowclose: XDestroyWindow) or
    drops its connection (xdotool windowkill: XKillClient), on a bare X server or under openbox
    (`wm`), whose frame and focus handling keep the server busy with the window as it goes.
    Destroyed, the program tears down as for a destroyed window and exits with 0, saying
    nothing; killed, it has lost its display and says so in one line with exit code 1. Never a
    crash, never a hang."""
    name = "x-%s%s" % (how, "-wm" if wm else "")
    session = NativeSession(os.path.join(work_dir, "%s-%d" % (name, run)))
    try:
        if wm:
            session.start_wm()
        with running(session.start(binary, (), extra_env, name=name)) as proc:
            wid = _shown(proc, session, name)
            r = subprocess.run(["xdotool", how, str(wid)], env=session.env,
                               capture_output=True, timeout=20)
            expect(r.returncode == 0, "xdotool %s failed: %r" % (how, r.stderr))
            code, said = _ended(proc, session, name, "xdotool %s" % how)
        if how == "windowclose":
            expect(code == 0, "exit code %d after its window was destroyed, not 0" % code)
            expect(not said, "it said %r after its window was destroyed" % said)
        else:
            expect(code == 1, "exit code %d after its connection was killed, not 1" % code)
            expect(len(said) == 1 and "lost the display" in said[0],
                   "stderr was %r, not one line about the lost display" % said)
    finally:
        session.close()


def destroy_under_box(binary, work_dir, what, extra_env=None, run=0):
    """Under openbox, the build without the frame strip and the backdrop opens its 'Error' box
    while its window is being created, and another client destroys (xdotool windowclose) either
    each box in turn (`what` "boxes"): each counts as answered, the window then comes up and
    Alt+F4 ends it with 0; or the window the box belongs to, not yet shown ("owner"): one line
    on stderr gives what the box said, and the program ends as for a destroyed window, exit 0.
    Never a hang."""
    name = "x-box-%s" % what
    session = NativeSession(os.path.join(work_dir, "%s-%d" % (name, run)))
    env = session.env

    def close(wid):
        r = subprocess.run(["xdotool", "windowclose", str(wid)], env=env, capture_output=True,
                           timeout=20)
        expect(r.returncode == 0, "xdotool windowclose failed: %r" % r.stderr)

    def close_owner(box, shot):
        owner = xwin.find_windows(watching.CAPTION_RE, env, visible=False)
        expect(len(owner) == 1, "%d windows captioned as the main window" % len(owner))
        close(owner[0])

    try:
        session.start_wm()
        with running(session.start(binary, (), extra_env, name=name)) as proc:
            if what == "boxes":
                boxes.answer_boxes(proc, env, [lambda box, shot: close(box)] * 2,
                                   timeout=WINDOW_TIMEOUT)
                wid = watching.wait_main_window(proc, env, WINDOW_TIMEOUT)
                xwin.press(wid, ["alt+F4"], env)
            else:
                boxes.answer_boxes(proc, env, [close_owner], timeout=WINDOW_TIMEOUT)
            code, said = _ended(proc, session, name, "the last windowclose")
        expect(code == 0, "exit code %d, not 0" % code)
        if what == "boxes":
            expect(not said, "it said %r" % said)
        else:
            expect(len(said) == 1 and "Can't find the tile bitmap!" in said[0],
                   "stderr was %r, not one line with what the box said" % said)
    finally:
        session.close()


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def screen_size(env):
    out = subprocess.run(["xdpyinfo"], env=env, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "dimensions:" in line:
            w, h = line.split()[1].split("x")
            return int(w), int(h)
    raise Failure("xdpyinfo gave no screen size")
