"""Screenshots of a program shown at a whole factor: each of its pixels an n x n block."""
import numpy as np


def uneven_blocks(shot, n):
    """How many of the screenshot's n x n blocks (from its top-left corner, whole blocks only)
    hold more than one colour."""
    h, w = shot.shape[0] // n * n, shot.shape[1] // n * n
    blocks = shot[:h, :w].reshape(h // n, n, w // n, n, 3)
    return int(np.any(blocks != blocks[:, :1, :, :1, :], axis=(1, 3, 4)).sum())


def shrunk(shot, n):
    """The picture at one pixel a block: the top-left pixel of each whole n x n block."""
    h, w = shot.shape[0] // n * n, shot.shape[1] // n * n
    return np.ascontiguousarray(shot[:h:n, :w:n])
