"""Watching a running build of the program on an X display: its main window found by caption,
its client size, and screenshots that must each equal one of the composed states."""
import subprocess
import time

import numpy as np

from . import reference, xwin
from .cases import Failure, expect
from .waiting import poll

CAPTION = "Vintalume...."
CAPTION_RE = r"^Vintalume\.\.\.\.$"
SHOTS = 8
SHOT_INTERVAL = 0.35


def wait_main_window(proc, env, timeout, said=None):
    """The visible window captioned as the main window, while the program still runs. With
    `said` (what gives the program's stderr so far), a failure ends with the last of it."""
    def found():
        expect(proc.poll() is None, "the program ended early with exit code %s" % proc.returncode)
        w = xwin.find_windows(CAPTION_RE, env)
        return w[0] if w else None
    try:
        wid = poll(found, timeout)
        expect(wid, "no visible window captioned %r within %d s" % (CAPTION, timeout))
    except Failure as e:
        if said is None:
            raise
        raise Failure("%s; it said: %r" % (e, said().strip()[-300:])) from None
    return wid


def client_size(wid, env):
    _, _, w, h, _ = xwin.geometry(wid, env)
    return w, h


def wait_drawn(wid, env, timeout):
    """Whether the window shows anything but black within timeout seconds: a picture on screen
    (the program past its start-up, or a box painted)."""
    return poll(lambda: (lambda s: s is not None and bool(s.any()))(try_capture(wid, env)),
                timeout)


def try_capture(wid, env, crop=None):
    """A screenshot, or None while the window cannot be read (just mapped, say)."""
    try:
        return xwin.capture(wid, env, crop)
    except xwin.XError:
        return None


def _shots(shoot, states, tag, timeout, taken=None):
    """Waits for the first drawn picture, then yields (index, screenshot, matching states).
    With a list `taken`, each screenshot's (start, end) on the monotonic clock goes into it."""
    def drawn_shot():
        try:
            shot = shoot()
        except xwin.XError:
            return False
        return shot is not None and bool(np.any(shot != 255))
    expect(poll(drawn_shot, timeout), "%s: the client area stayed white" % tag)
    # The first paint is white and the first tick after a size change composes over an
    # uncleared bitmap: start once a frame has been drawn and a few more ticks have run. A busy
    # machine may hold that tick's picture longer; that picture alone is waited out.
    time.sleep(0.3)
    over_black = None
    for i in range(SHOTS):
        start = time.monotonic()
        shot = shoot()
        until = start + timeout
        while i == 0 and not states.match(shot) and time.monotonic() < until:
            if over_black is None:
                black = np.zeros((states.height, states.width, 3), np.uint8)
                over_black = reference.States(states.assets, states.width, states.height, black)
            if not over_black.match(shot):
                break
            time.sleep(0.05)
            start = time.monotonic()
            shot = shoot()
        if taken is not None:
            taken.append((start, time.monotonic()))
        yield i, shot, states.match(shot)
        time.sleep(SHOT_INTERVAL)


def watch(wid, env, states, tag, save, timeout=30, crop=None, shoot=None):
    """Screenshots at several moments; each must equal one of the composed states, and they
    must not all be the same. Returns the states seen, in order."""
    shoot = shoot or (lambda: xwin.capture(wid, env, crop))
    seen = []
    for i, shot, matches in _shots(shoot, states, tag, timeout):
        if not matches:
            path = save(shot, "%s-shot%d.png" % (tag, i))
            expect(shot.shape == (states.height, states.width, 3),
                   "%s: screenshot %d is %dx%d, not %dx%d (%s)" % (tag, i, shot.shape[1],
                                                                shot.shape[0], states.width,
                                                                states.height, path))
            n, diff = states.nearest(shot)
            raise Failure("%s: screenshot %d equals none of the %d states; nearest is state %d "
                          "(frame %d, backdrop column %d) with %d pixels different (%s)"
                          % (tag, i, reference.STATES, n, n % 7, 20 * (n % 15), diff, path))
        seen.append(matches[0])
    expect(len({states.digests[n] for n in seen}) > 1,
           "%s: all %d screenshots show the same picture (state %d)" % (tag, SHOTS, seen[0]))
    return seen


def observe(wid, env, states, tag, save, timeout=30):
    """The same screenshots as watch() takes, reported instead of checked: for each, the state
    it equals or None (its picture is saved), and the (start, end) of its taking on the
    monotonic clock."""
    seen = []
    taken = []
    for i, shot, matches in _shots(lambda: xwin.capture(wid, env), states, tag, timeout, taken):
        if not matches:
            save(shot, "%s-shot%d.png" % (tag, i))
        seen.append(matches[0] if matches else None)
    return list(zip(seen, taken))


def resize(wid, env, size, tag, timeout=30):
    """Sizes the window's client area through the window manager; True once the X window has
    taken the size."""
    r = subprocess.run(["xdotool", "windowsize", "--sync", str(wid), str(size[0]), str(size[1])],
                       env=env, capture_output=True, timeout=30)
    expect(r.returncode == 0, "%s: xdotool windowsize failed: %s" % (tag, r.stderr.decode()))
    return bool(poll(lambda: client_size(wid, env) == tuple(size), timeout))


def resize_and_watch(wid, env, assets, size, tag, save, timeout=30):
    """Sizes the window's client area and checks that the program follows: the X window takes
    the size and the pictures are composed for it."""
    expect(resize(wid, env, size, tag, timeout), "%s: the client area is %s, not %dx%d after "
           "the resize" % ((tag, client_size(wid, env)) + tuple(size)))
    return watch(wid, env, reference.States(assets, *size), tag, save, timeout)
