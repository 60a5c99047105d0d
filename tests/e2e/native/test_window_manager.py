"""The native program under openbox: its outer size with the frame, and the pictures through a
resize, a minimise and a maximise; then one scenario run on it and on the Windows program under
Wine, which must agree."""
import os
import subprocess
import time

import pytest

from harness import reference, watching, xwin
from harness.cases import expect
from harness.native_session import NativeSession
from harness.sizes import OUTER, WINE_CLIENT
from harness.waiting import poll, running
from harness.wine_session import WineSession
from harness.xwin import net_wm_state
from tests.e2e.native import scenario

# What every build must show in the scenario, beyond agreeing with the other.
SCENARIO_MUST_SEE = {
    "a window is shown": True,
    "caption": watching.CAPTION,
    "every screenshot is a composed state": True,
    "a resize is followed": True,
}
MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")


@pytest.mark.cross
def test_outer_window_is_what_the_program_asks(framed):
    """Under openbox, the window with its frame is 320 x 750, and the pictures are exact for
    the client that leaves."""
    env = framed.env
    with running(framed.start()) as proc:
        wid = framed.main_window(proc)
        client = framed.framed_client(wid)
        size = watching.client_size(wid, env)
        left, right, top, bottom = xwin.frame_extents(wid, env)
        outer = (size[0] + left + right, size[1] + top + bottom)
        expect(outer == OUTER, "the outer window is %dx%d (client %dx%d), not %dx%d"
               % (outer + size + OUTER))
        framed.watch(wid, reference.States(framed.assets, *client), "framed")
        print("  frame %d, %d, %d, %d: client %dx%d" % ((left, right, top, bottom) + client))
        framed.press(wid, ["alt+F4"])
        framed.expect_exit_0(proc, "Alt+F4 through the window manager")


def test_resize_followed(framed):
    with running(framed.start()) as proc:
        wid, client, _ = framed.framed_and_watched(proc, "before-resize")
        for size in ((400, 600), (250, 300), client):
            watching.resize_and_watch(wid, framed.env, framed.assets, size,
                                      "resized-%dx%d" % size, framed.save)
        framed.press(wid, ["alt+F4"])
        framed.expect_exit_0(proc, "Alt+F4 through the window manager")


def test_minimise_and_restore(framed):
    env = framed.env
    with running(framed.start()) as proc:
        wid, client, states = framed.framed_and_watched(proc, "before-minimise")
        r = subprocess.run(["xdotool", "windowminimize", "--sync", str(wid)], env=env,
                           capture_output=True, timeout=30)
        expect(r.returncode == 0, "xdotool windowminimize failed")
        expect(poll(lambda: not xwin.geometry(wid, env)[4], 10), "the window stayed mapped")
        time.sleep(1.0)
        expect(proc.poll() is None, "the program ended while minimised")
        subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], env=env,
                       capture_output=True, timeout=30)
        expect(poll(lambda: xwin.geometry(wid, env)[4], 10), "the window did not come back")
        size = watching.client_size(wid, env)
        expect(size == client, "restored to %dx%d, not %dx%d" % (size + client))
        framed.watch(wid, states, "restored")
        xwin.request_close(wid, framed.session.display)
        framed.expect_exit_0(proc, "a close request")


def test_maximise_and_restore(framed):
    env = framed.env
    with running(framed.start()) as proc:
        wid, client, states = framed.framed_and_watched(proc, "before-maximise")
        net_wm_state(wid, framed.session.display, True, *MAXIMISED)
        big = poll(lambda: watching.client_size(wid, env) != client
                   and watching.client_size(wid, env), 10)
        expect(big, "the window did not grow when maximised")
        time.sleep(0.5)
        big = watching.client_size(wid, env)
        expect(big[0] > 1000 and big[1] > 900, "maximised to only %dx%d" % big)
        framed.watch(wid, reference.States(framed.assets, *big), "maximised")
        net_wm_state(wid, framed.session.display, False, *MAXIMISED)
        back = poll(lambda: watching.client_size(wid, env) == client, 10)
        expect(back, "restored to %dx%d, not %dx%d"
               % (watching.client_size(wid, env) + client))
        framed.watch(wid, states, "unmaximised")
        framed.press(wid, ["alt+F4"])
        framed.expect_exit_0(proc, "Alt+F4 through the window manager")


def test_same_as_windows_program(framed, windows_exe):
    """One scenario (start, screenshots, a resize, Alt+F4) on both builds: the same facts."""
    close = "exit code after a close request"
    with running(framed.start()) as proc:
        # The client the window manager's frame leaves.
        client = framed.framed_client(framed.main_window(proc))
    env, display = framed.env, framed.session.display
    native = scenario.run_scenario(framed.start(), env, client, framed.assets, "same-native",
                                   framed.save)
    native[close] = scenario.close_request_exit(framed.start(), env, display)
    wine = WineSession(os.path.join(framed.artifacts, "wine"))
    try:
        wm = NativeSession(os.path.join(framed.artifacts, "wine-wm"), display=wine.display)
        wm.start_wm()
        try:
            windows = scenario.run_scenario(wine.start(windows_exe), wine.env, WINE_CLIENT,
                                            framed.assets, "same-wine", framed.save)
            windows[close] = scenario.close_request_exit(wine.start(windows_exe), wine.env,
                                                         wine.display)
        finally:
            wm.close()
    finally:
        wine.close()
    print("  native:  %s" % native)
    print("  Windows: %s" % windows)
    differ = [k for k in sorted(set(native) | set(windows)) if native.get(k) != windows.get(k)]
    expect(not differ, "the builds differ in: %s" % ", ".join(
        "%s (native %r, Windows %r)" % (k, native.get(k), windows.get(k)) for k in differ))
    # Agreeing is not enough: both must show what the program shows.
    for build, facts in (("native", native), ("Windows", windows)):
        wrong = [k for k, v in SCENARIO_MUST_SEE.items() if facts.get(k) != v]
        expect(not wrong, "the %s program: %s" % (build, ", ".join(
            "%s is %r, not %r" % (k, facts.get(k), SCENARIO_MUST_SEE[k]) for k in wrong)))
