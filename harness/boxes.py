"""The program's creation-time 'Error' boxes on an X display, answered one after another, and
the native box's OK button found on its screenshot."""
import subprocess

import numpy as np

from . import watching, xwin
from .cases import expect
from .waiting import poll

ERROR_RE = r"^Error$"
BOX_TIMEOUT = 30
# The native platform edges its boxes' OK button in this colour.
OK_ACCENT = (0x00, 0x78, 0xD7)


def ok_button(shot):
    """The pixels of the OK button's edge on a native box's screenshot: (xs, ys)."""
    ys, xs = np.nonzero(np.all(shot == OK_ACCENT, axis=2))
    return xs, ys


def click(box, point, env):
    """A click of the first button at `point` of the box's window."""
    subprocess.run(["xdotool", "mousemove", "--window", str(box), str(point[0]), str(point[1]),
                    "click", "1"], env=env, capture_output=True, timeout=20)


def _painted(shot):
    # Neither unpainted black nor blank white: the box shows its text and button.
    return shot is not None and bool(shot.any()) and bool(np.any(shot != 255))


def answer_boxes(proc, env, answers, look=None, timeout=BOX_TIMEOUT):
    """Answers the boxes the program `proc` opens one after another, each once its X window is
    up and painted. answers[i] answers the i-th box: "enter" (the Return key), or a function of
    (the box's window, its screenshot) that answers it another way. look(i, window, screenshot),
    where given, checks each box before its answer. Fails when a box does not come, stays
    blank, or stays after its answer; returns the boxes' screenshots."""
    answered, shots = [], []
    for i, answer in enumerate(answers):
        found = poll(lambda: [w for w in xwin.find_windows(ERROR_RE, env) if w not in answered]
                     or proc.poll() is not None, timeout)
        expect(found and found is not True, "no 'Error' box %d within %d s%s"
               % (i + 1, timeout, "" if proc.poll() is None
                  else " (the program ended with exit code %d)" % proc.returncode))
        box = found[0]
        drawn = poll(lambda: (lambda s: [s] if _painted(s) else None)(
            watching.try_capture(box, env)), 10)
        expect(drawn, "'Error' box %d stays blank" % (i + 1))
        shot = drawn[0]
        if look is not None:
            look(i, box, shot)
        if answer == "enter":
            xwin.press(box, ["Return"], env)
        else:
            answer(box, shot)
        expect(poll(lambda: box not in xwin.find_windows(ERROR_RE, env), timeout),
               "'Error' box %d stayed after its answer" % (i + 1))
        answered.append(box)
        shots.append(shot)
    return shots
