"""The scenario the native program and the Windows program under Wine both go through, so that
the two can be compared by what was seen of them."""
import numpy as np

from tests.e2e.common import reference, watching, xwin
from tests.e2e.common.waiting import poll, wait_exit


def run_scenario(proc, env, client, assets, tag, save, timeout=60):
    """Start, screenshots, a resize, Alt+F4. Returns what was seen, in terms that do not depend
    on the build (client sizes differ with the frame metrics of each platform, so they are
    reported against the expected one). Every fact is read off the running program: its window
    is found by the process that made it, not by the caption it should have."""
    facts = {}
    try:
        found = poll(lambda: proc.poll() is None and xwin.windows_of_process(proc.pid, env),
                     timeout)
        if not found:
            facts["a window is shown"] = False
            return facts
        wid = found[0]
        facts["a window is shown"] = True
        facts["caption"] = xwin.window_title(wid, env)
        facts["client is the expected size"] = watching.client_size(wid, env) == tuple(client)
        seen = watching.observe(wid, env, reference.States(assets, *client), tag + "-start", save)
        facts["every screenshot is a composed state"] = None not in seen
        # A third of a second and a screenshot apart: a few steps, never none and never a
        # jump that would mean the timer runs far too fast.
        known = [n for n in seen if n is not None]
        steps = [reference.steps_between(a, b) for a, b in zip(known, known[1:])]
        facts["states advance a few steps between screenshots"] = (
            len(steps) > 0 and all(0 < s < 30 for s in steps))
        bigger = (client[0] + 96, client[1] - 111)
        sized = watching.resize(wid, env, bigger, tag + "-resized")
        after = watching.observe(wid, env, reference.States(assets, *bigger), tag + "-resized",
                                 save) if sized else []
        facts["a resize is followed"] = (sized and None not in after and len(set(after)) > 1)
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
        wid = watching.wait_main_window(proc, env, timeout)
        poll(lambda: (lambda s: s is not None and bool(np.any(s != 255)))(
            watching.try_capture(wid, env)), timeout)
        xwin.request_close(wid, display)
        return wait_exit(proc, 30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
