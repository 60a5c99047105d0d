#!/usr/bin/python3
"""Takes the screenshot the AppStream metainfo shows: the native program running in Xvfb
under openbox, its window with the frame, after a few steps of the animation. The client
area must be one of the composed pictures exactly, or nothing is written.

Usage: python3 -m tools.metainfo_screenshot PROGRAM OUT.png   (e.g. build/native/vintalume docs/screenshot.png)
"""
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

import numpy as np
from PIL import Image

from tests.e2e.common import reference, watching, xwin
from tests.e2e.common.native_session import NativeSession

# Eleven steps in: the dog mid-stride and the fence moved on from where it starts.
STATE = 11


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, out = sys.argv[1], sys.argv[2]
    assets = reference.load_assets(os.path.join(ROOT, "res"))
    work = tempfile.mkdtemp(prefix="vl-screenshot-")
    session = NativeSession(work)
    try:
        session.start_wm()
        proc = session.start(program)
        try:
            wid = watching.wait_main_window(proc, session.env, 30)
            left, right, top, bottom = xwin.frame_extents(wid, session.env)
            states = reference.States(assets, *watching.client_size(wid, session.env))
            for _ in range(200):
                x, y, w, h, _ = xwin.geometry(wid, session.env)
                root = xwin.capture("root", session.env)  # the frame is openbox's, not ours
                whole = root[y - top:y + h + bottom, x - left:x + w + right]
                client = root[y:y + h, x:x + w]
                if STATE in states.match(client):
                    Image.fromarray(np.ascontiguousarray(whole)).save(out)
                    print("%s: %dx%d, the client showing state %d" % (out, whole.shape[1],
                                                                      whole.shape[0], STATE))
                    return 0
                time.sleep(0.02)
            print("the window never showed state %d" % STATE)
            return 1
        finally:
            proc.kill()
            proc.wait()
    finally:
        session.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
