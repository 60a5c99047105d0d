"""The pictures the program's window must show, composed from the asset files alone.

This is the check's own model of a frame, written from the drawing rules and not from the
program's code: the bitmaps are decoded by PIL, and each of the three blits of a tick is applied
pixel by pixel on 24-bit values (white has every bit set, black none):

    backdrop  D1 = B AND D0           from column 20*j of the backdrop, over the client size
    mask      D2 = M AND NOT D1       from row 200*k of the mask, over 320 x 1400
    strip     D3 = F AND NOT D2       from row 200*k of the strip, over 320 x 1400

so that the window pixel is F AND (NOT M OR D1). Where a source rectangle leaves its bitmap, the
destination is left as it was; the back buffer is client-sized, so destination pixels outside the
client are dropped as well. D0 is white: from the second tick after a size change on, the back
buffer starts every tick white. The first tick after a size change starts from whatever the new
bitmap holds; the caller says what that is.

A bitmap that failed to load reaches the blit as a null handle. Selecting it fails, the source
device context keeps its default bitmap, one monochrome pixel that is 0 (black), and the blit
draws from that: so it acts as a 1 x 1 black picture, and everything else is left unchanged.

States: tick n (counted from 0) draws frame n mod 7 at backdrop column 20 * (n mod 15). There are
105 of them; state n is the n-th in that order.
"""
import hashlib
import os

import numpy as np
from PIL import Image

FRAME_HEIGHT = 200
FRAMES = 7
BACKDROP_STEP = 20
BACKDROP_POSITIONS = 15
STATES = 105  # least common multiple of 7 and 15
STRIP_BLIT = (320, 1400)

WHITE = np.uint8(255)


def load_assets(res_dir):
    """The three pictures from res_dir: {'strip', 'mask', 'backdrop'} -> RGB arrays, top row
    first, decoded by PIL."""
    def load(name):
        with Image.open(os.path.join(res_dir, name)) as image:
            return np.asarray(image.convert("RGB"))
    return {"strip": load("frame_strip.bmp"), "mask": load("frame_mask.bmp"),
            "backdrop": load("backdrop.bmp")}


NULL_SOURCE = np.zeros((1, 1, 3), np.uint8)


def blit(dst, width, height, src, sx, sy, op):
    """Applies op(S, D) over the width x height rectangle at the destination's origin, taking the
    source from (sx, sy); only where both the source pixel and the destination pixel exist."""
    if src is None:
        src = NULL_SOURCE
    dh, dw = dst.shape[:2]
    sh, sw = src.shape[:2]
    # Destination columns x with 0 <= x < min(width, dw) and 0 <= sx + x < sw; rows likewise.
    x0, x1 = max(0, -sx), min(width, dw, sw - sx)
    y0, y1 = max(0, -sy), min(height, dh, sh - sy)
    if x0 >= x1 or y0 >= y1:
        return
    d = dst[y0:y1, x0:x1]
    s = src[sy + y0:sy + y1, sx + x0:sx + x1]
    d[...] = op(s, d)


def srcand(s, d):
    return s & d


def srcerase(s, d):
    return s & ~d


def compose(assets, state, width, height, d0=None):
    """The client area, height x width x 3, that tick `state` presents."""
    frame_y = FRAME_HEIGHT * (state % FRAMES)
    backdrop_x = BACKDROP_STEP * (state % BACKDROP_POSITIONS)
    back = np.full((height, width, 3), WHITE, np.uint8) if d0 is None else d0.copy()
    blit(back, width, height, assets.get("backdrop"), backdrop_x, 0, srcand)
    blit(back, STRIP_BLIT[0], STRIP_BLIT[1], assets.get("mask"), 0, frame_y, srcerase)
    blit(back, STRIP_BLIT[0], STRIP_BLIT[1], assets.get("strip"), 0, frame_y, srcerase)
    return back


class States:
    """All 105 pictures for one client size, and a look-up of a screenshot among them. Only
    digests are kept, so large clients cost little memory; pictures are composed again on demand.
    d0, if given, is what the back buffer holds when the tick starts (white if not)."""

    def __init__(self, assets, width, height, d0=None):
        self.assets = assets
        self.width, self.height = width, height
        self.d0 = d0
        self.digests = [_digest(self.picture(n)) for n in range(STATES)]
        self._index = {}
        for n, d in enumerate(self.digests):
            self._index.setdefault(d, []).append(n)

    def picture(self, n):
        return compose(self.assets, n, self.width, self.height, self.d0)

    def distinct(self):
        """True when no two states look alike, so a screenshot names its state."""
        return len(self._index) == STATES

    def match(self, shot):
        """The states a screenshot (height x width x 3) equals exactly; empty if none."""
        if shot.shape != (self.height, self.width, 3):
            return []
        return self._index.get(_digest(shot), [])

    def nearest(self, shot):
        """(state, differing pixel count) of the state closest to the screenshot."""
        best = None
        for n in range(STATES):
            diff = int(np.any(self.picture(n) != shot, axis=2).sum())
            if best is None or diff < best[1]:
                best = (n, diff)
        return best


def _digest(picture):
    return hashlib.blake2b(np.ascontiguousarray(picture, np.uint8).tobytes(),
                           digest_size=20).digest()


def steps_between(a, b):
    """Ticks from state a to state b, assuming fewer than 105 passed."""
    return (b - a) % STATES
