"""The native program's window under another client's window, on an Xvfb with no window
manager (covered.py): covered whole it sends nothing to the display, covered but for a strip it
goes on presenting, and when the cover goes it shows a composed picture at once."""
import pytest

from harness import reference, watching
from harness.sizes import NATIVE_CLIENT as CLIENT
from harness.waiting import running
from tests.e2e.native import covered


@pytest.mark.parametrize("name,rect_of,shows", covered.COVERS,
                         ids=["whole" if not shows else "but_a_strip"
                              for _, _, shows in covered.COVERS])
def test_covered_window_sends_nothing(bare, name, rect_of, shows):
    """Covered whole, nothing is written to the display for 2 s; covered but for a strip, the
    pictures go on; once the cover goes, the window shows a composed picture at once, and the
    animation goes on."""
    states = reference.States(bare.assets, *CLIENT)
    with running(bare.start()) as proc:
        wid = bare.main_window(proc)
        watching.wait_drawn(wid, bare.env, 30)
        visible, hidden = covered.cover_and_uncover(proc, wid, bare.env, bare.session.display,
                                                    states, name, rect_of, shows, bare.save)
        bare.watch(wid, states, "uncovered")
        print("  %s: %d writes to the display in %.0f s visible, %d covered"
              % (name, visible, covered.COUNT_FOR, hidden))
        watching.xwin.request_close(wid, bare.session.display)
        bare.expect_exit_0(proc, "a close request")
