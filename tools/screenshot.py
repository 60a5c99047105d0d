#!/usr/bin/python3
"""Takes a screenshot of the program for the docs and the AppStream metainfo: the program running
in Xvfb under openbox, its window with openbox's frame, after a few steps of the animation. The
native program runs as it is; the Windows program (a PROGRAM ending in .exe) under Wine, in a
prefix of its own. The client area must be one of the composed pictures exactly, or nothing is
written.

Usage: python3 -m tools.screenshot PROGRAM OUT.png
  e.g. build/native/vintalume docs/screenshot.png, build/windows/vintalume.exe docs/wine-screenshot.png
"""
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

import numpy as np
from PIL import Image

from harness import reference, watching, xwin
from harness.native_session import NativeSession
from harness.wine_session import WineSession

# Eleven steps in: the dog mid-stride and the fence moved on from where it starts.
STATE = 11


def shoot(program, out, env, proc, assets):
    """Waits for the window to show STATE and writes it with its frame; the exit code."""
    wid = watching.wait_main_window(proc, env, 60)
    left, right, top, bottom = xwin.frame_extents(wid, env)
    states = reference.States(assets, *watching.client_size(wid, env))
    for _ in range(400):
        x, y, w, h, _ = xwin.geometry(wid, env)
        root = xwin.capture("root", env)  # the frame is openbox's, not ours
        whole = root[y - top:y + h + bottom, x - left:x + w + right]
        client = root[y:y + h, x:x + w]
        if STATE in states.match(client):
            Image.fromarray(np.ascontiguousarray(whole)).save(out)
            print("%s: %dx%d, the client (%dx%d) showing state %d"
                  % (out, whole.shape[1], whole.shape[0], w, h, STATE))
            return 0
        time.sleep(0.02)
    print("the window never showed state %d" % STATE)
    return 1


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, out = sys.argv[1], sys.argv[2]
    assets = reference.load_assets(os.path.join(ROOT, "res"))
    work = tempfile.mkdtemp(prefix="vl-screenshot-")
    sessions = []
    try:
        if program.endswith(".exe"):
            wine = WineSession(os.path.join(work, "wine"))
            sessions.append(wine)
            desktop = NativeSession(os.path.join(work, "wm"), display=wine.display)
            sessions.append(desktop)
            desktop.start_wm()
            proc, env = wine.start(os.path.abspath(program)), wine.env
        else:
            desktop = NativeSession(work)
            sessions.append(desktop)
            desktop.start_wm()
            proc, env = desktop.start(program), desktop.env
        try:
            return shoot(program, out, env, proc, assets)
        finally:
            proc.kill()
            proc.wait()
    finally:
        for session in reversed(sessions):
            session.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
