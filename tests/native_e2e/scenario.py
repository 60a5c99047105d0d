"""Watching a running build of the program on an X display: the checks that the native program
and the Windows program under Wine share, so that both can go through one scenario and be
compared by what was seen."""
import subprocess
import time

import numpy as np

import reference
import xwin
from cases import Failure, expect  # noqa: F401 (the runners take Failure from here too)
from wine_session import poll, wait_exit  # noqa: F401 (wait_exit is used by the callers too)

CAPTION_RE = r"^Vintalume\.\.\.\.$"
SHOTS = 8
SHOT_INTERVAL = 0.35




def wait_main_window(proc, env, timeout):
    def found():
        expect(proc.poll() is None, "the program ended early with exit code %s" % proc.returncode)
        w = xwin.find_windows(CAPTION_RE, env)
        return w[0] if w else None
    wid = poll(found, timeout)
    expect(wid, "no visible window captioned 'Vintalume....' within %d s" % timeout)
    return wid


def client_size(wid, env):
    _, _, w, h, _ = xwin.geometry(wid, env)
    return w, h


def try_capture(wid, env):
    """A screenshot, or None while the window cannot be read (just mapped, say)."""
    try:
        return xwin.capture(wid, env)
    except xwin.XError:
        return None


def watch(wid, env, states, tag, save, timeout=30):
    """Screenshots at several moments; each must equal one of the composed states, and they
    must not all be the same. Returns the states seen, in order."""
    def drawn_shot():
        shot = try_capture(wid, env)
        return shot is not None and bool(np.any(shot != 255))
    drawn = poll(drawn_shot, timeout)
    expect(drawn, "%s: the client area stayed white" % tag)
    # The first tick after a size change composes over an uncleared bitmap: let it pass.
    time.sleep(0.3)
    seen = []
    for i in range(SHOTS):
        shot = xwin.capture(wid, env)
        matches = states.match(shot)
        if not matches:
            path = save(shot, "%s-shot%d.png" % (tag, i))
            expect(shot.shape == (states.height, states.width, 3),
                   "%s: screenshot %d is %dx%d, not %dx%d (%s)" % (tag, i, shot.shape[1],
                                                                shot.shape[0], states.width,
                                                                states.height, path))
            n, diff = states.nearest(shot)
            raise Failure("%s: screenshot %d equals none of the %d states; nearest is state %d "
                          "with %d pixels different (%s)" % (tag, i, reference.STATES, n, diff,
                                                             path))
        seen.append(matches[0])
        time.sleep(SHOT_INTERVAL)
    expect(len({states.digests[n] for n in seen}) > 1,
           "%s: all %d screenshots show the same picture" % (tag, SHOTS))
    return seen


def resize_and_watch(wid, env, assets, size, tag, save, timeout=30):
    """Sizes the window's client area through the window manager and checks that the program
    follows: the X window takes the size and the pictures are composed for it."""
    r = subprocess.run(["xdotool", "windowsize", "--sync", str(wid), str(size[0]), str(size[1])],
                       env=env, capture_output=True, timeout=30)
    expect(r.returncode == 0, "%s: xdotool windowsize failed: %s" % (tag, r.stderr.decode()))
    got = poll(lambda: client_size(wid, env) == tuple(size) and client_size(wid, env), timeout)
    expect(got, "%s: the client area is %s, not %dx%d after the resize"
           % ((tag, client_size(wid, env)) + tuple(size)))
    return watch(wid, env, reference.States(assets, *size), tag, save, timeout)


def run_scenario(proc, env, client, assets, tag, save, timeout=60):
    """The scenario both builds go through: start, screenshots, a resize, Alt+F4. Returns what
    was seen, in terms that do not depend on the build (client sizes differ with the frame
    metrics of each platform, so they are reported against the expected one)."""
    facts = {}
    try:
        wid = wait_main_window(proc, env, timeout)
        facts["caption"] = "Vintalume...."
        facts["client is the expected size"] = client_size(wid, env) == tuple(client)
        seen = watch(wid, env, reference.States(assets, *client), tag + "-start", save)
        facts["every screenshot is a composed state"] = True
        # A third of a second and a screenshot apart: a few steps, never none and never a
        # jump that would mean the timer runs far too fast.
        steps = [reference.steps_between(a, b) for a, b in zip(seen, seen[1:])]
        facts["states advance a few steps between screenshots"] = all(0 < s < 30 for s in steps)
        bigger = (client[0] + 96, client[1] - 111)
        resize_and_watch(wid, env, assets, bigger, tag + "-resized", save)
        facts["a resize is followed"] = True
        xwin.press(wid, ["alt+F4"], env)
        facts["exit code after Alt+F4"] = wait_exit(proc, 30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return facts


def close_request_exit(proc, env, display, timeout=60):
    """Starts-to-close with the window manager's close request: the exit code that follows."""
    try:
        wid = wait_main_window(proc, env, timeout)
        poll(lambda: (lambda s: s is not None and bool(np.any(s != 255)))(try_capture(wid, env)),
             timeout)
        xwin.request_close(wid, display)
        return wait_exit(proc, 30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
