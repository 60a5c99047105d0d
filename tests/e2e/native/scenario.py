"""The scenario the native program and the Windows program under Wine both go through, so that
the two can be compared by what was seen of them."""
import numpy as np

from harness import reference, watching, xwin
from harness.waiting import poll, wait_exit


TICK = 0.1  # the animation's period, in seconds


def keeps_pace(shots):
    """Whether the states of screenshots taken at known times, [(state or None, (start, end))],
    advance as ticks of TICK fall: from one screenshot to the next never more steps than ticks
    could fall between them (a timer far too fast), and over them all at least half the ticks
    that fell (a timer stopped or far too slow). A busy machine may hold the program back for
    a moment, so two screenshots in a row may show the same state."""
    known = [(n, t) for n, t in shots if n is not None]
    if len(known) < 2:
        return False
    steps = 0
    for (a, (a_start, _)), (b, (_, b_end)) in zip(known, known[1:]):
        moved = reference.steps_between(a, b)
        if moved > (b_end - a_start) / TICK + 1:
            return False
        steps += moved
    least = known[-1][1][0] - known[0][1][1]
    return steps >= least / TICK / 2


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
        # A window manager's frame may come a moment after the window: the client then
        # takes the size it leaves.
        facts["client is the expected size"] = bool(
            poll(lambda: watching.client_size(wid, env) == tuple(client), 10))
        shots = watching.observe(wid, env, reference.States(assets, *client), tag + "-start",
                                 save)
        facts["every screenshot is a composed state"] = None not in [n for n, _ in shots]
        facts["the states keep the ticks' pace between screenshots"] = keeps_pace(shots)
        bigger = (client[0] + 96, client[1] - 111)
        sized = watching.resize(wid, env, bigger, tag + "-resized")
        after = [n for n, _ in watching.observe(wid, env, reference.States(assets, *bigger),
                                                tag + "-resized", save)] if sized else []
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
