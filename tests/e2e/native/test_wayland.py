"""The native program with SDL on Wayland, under a headless sway: its window and pictures, its
one line where no window surface can be made, and its end when the compositor is killed."""
import time

import numpy as np

from harness import reference, watching
from harness.cases import Failure, expect
from harness.waiting import poll, running, wait_exit
from tests.e2e.native import display_faults
from tests.e2e.native.program import EXIT_TIMEOUT

CAPTION = watching.CAPTION


def test_wayland_window_shows(sway):
    """With SDL on Wayland the window appears and shows composed pictures, moving on."""
    session = sway.session
    with running(sway.start_on_wayland()) as proc:
        rect = poll(lambda: proc.poll() is None and session.window_rect(CAPTION), 30)
        expect(rect, "no visible window captioned %r within 30 s (exit code %s, it said %r)"
               % (CAPTION, proc.poll(), sway.stderr()[-300:]))
        time.sleep(0.5)  # the compositor tiles the new window: let it settle
        x, y, w, h = rect = session.window_rect(CAPTION)
        states = reference.States(sway.assets, w, h)

        def composed():
            shot = session.screenshot()[y:y + h, x:x + w]
            return (shot, states.match(shot))
        first = poll(lambda: composed()[1], 30)
        if not first:
            path = sway.save(np.ascontiguousarray(composed()[0]), "wayland-first.png")
            raise Failure("the window at %s shows no composed picture (%s)" % (rect, path))
        seen = []
        for i in range(4):
            shot, matches = composed()
            if not matches:
                path = sway.save(np.ascontiguousarray(shot), "wayland-shot%d.png" % i)
                n, diff = states.nearest(shot)
                raise Failure("screenshot %d equals none of the states; nearest is state %d "
                              "with %d pixels different (%s)" % (i, n, diff, path))
            seen.append(matches[0])
            time.sleep(0.35)
        expect(len({states.digests[n] for n in seen}) > 1, "all screenshots are the same")
        print("  client %dx%d at (%d, %d), states seen: %s" % (w, h, x, y, seen))


def test_wayland_cannot_show(sway):
    """Where SDL's Wayland driver cannot make a window surface (no EGL here), the program
    says so in one line and exits 1 rather than running unseen."""
    with running(sway.start_on_wayland({"SDL_VIDEO_EGL_DRIVER":
                                        "/nonexistent/libEGL.so.1"})) as proc:
        code = wait_exit(proc, EXIT_TIMEOUT)
    said = sway.stderr().strip().splitlines()
    expect(code == 1, "exit code %s, not 1" % code)
    expect(len(said) == 1 and "cannot show a window" in said[0],
           "stderr was %r, not one line saying the window cannot be shown" % said)


def test_wayland_compositor_killed(own_sway):
    """The compositor killed under the program: one line, exit code 1, within a second."""
    session = own_sway.session
    with running(own_sway.start_on_wayland()) as proc:
        expect(poll(lambda: proc.poll() is None and session.window_rect(CAPTION), 30),
               "no window to start with")
        killed = time.monotonic()
        session.kill()
        code = wait_exit(proc, 10)
        took = time.monotonic() - killed
    said = own_sway.stderr().strip().splitlines()
    expect(code == 1, "exit code %s after the compositor was killed, not 1" % code)
    expect(took <= display_faults.LOST_DISPLAY_EXIT, "took %.2f s to end" % took)
    expect(len(said) == 1 and "lost the Wayland display" in said[0],
           "stderr was %r, not one line naming the lost display" % said)
