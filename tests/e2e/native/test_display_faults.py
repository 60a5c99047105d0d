"""The desktop failing under the native program, on the program and on its build with
AddressSanitizer: the X server killed, the window destroyed by another client or its connection
dropped, the 'Error' boxes or their owner destroyed; each run on an Xvfb of its own. And the
window destroyed under openbox many times over: it hung one run in three or four once."""
import os

import pytest

from harness.cases import expect
from tests.e2e.native import display_faults, x_kill_loop

X_KILL_RUNS = 3  # of each kind here; x_kill_loop.py runs any number


@pytest.mark.cross
@pytest.mark.parametrize("sound", [False, True], ids=["silent", "with_sound"])
def test_x_server_killed(build, sound, artifacts):
    """The X server killed under the program (the session ends), with no sound device and
    with one open: exit code 1 within a second, one line naming the lost display, nothing
    from AddressSanitizer."""
    binary, env = build
    took = [display_faults.kill_x_server(binary, artifacts, sound, run, env)
            for run in range(X_KILL_RUNS)]
    print("  %d runs, ended %.3f to %.3f s after the kill" % (len(took), min(took), max(took)))


@pytest.mark.parametrize("how", ["windowclose", "windowkill"])
def test_window_destroyed_by_another_client(build, how, artifacts):
    """xdotool windowclose destroys the window: teardown, exit 0. xdotool windowkill drops
    the connection: one line, exit 1. Neither crashes."""
    binary, env = build
    display_faults.destroy_window(binary, artifacts, how, env)


def test_window_destroyed_under_openbox(build, artifacts):
    """Under openbox, xdotool windowclose of the window: exit 0, nothing said, no hang."""
    binary, env = build
    display_faults.destroy_window(binary, artifacts, "windowclose", env, wm=True)


@pytest.mark.parametrize("what", ["boxes", "owner"])
def test_boxes_destroyed_under_openbox(native_build, what, artifacts):
    """Under openbox, the build without the frame strip and the backdrop: each 'Error' box
    destroyed by xdotool windowclose counts as answered and the window comes up; the window
    destroyed while the first box is up ends the program with exit 0 and one line saying
    what the box said."""
    binary = os.path.join(native_build, "tests", "e2e", "native", "vintalume_no101_103")
    expect(os.path.exists(binary), "no test build at %s" % binary)
    display_faults.destroy_under_box(binary, artifacts, what)


def test_window_destroyed_under_openbox_many_times(native_build, artifacts, request):
    """The windowclose under openbox, each run on an X server and openbox of its own, as many
    times as --windowclose-runs says: every run passes."""
    runs = request.config.getoption("windowclose_runs")
    work = os.path.join(artifacts, "windowclose-loop")
    os.makedirs(work)
    counts, took, failures = x_kill_loop.loop("windowclose-wm",
                                              os.path.join(native_build, "vintalume"), work, runs)
    print("  " + x_kill_loop.summary("windowclose-wm", runs, counts, took))
    expect(counts["passed"] == runs, "%d of %d runs failed: %s"
           % (runs - counts["passed"], runs, "; ".join(failures[:3])))
