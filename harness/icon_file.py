"""The program's icon file read by PIL, apart from the platform's reader."""
import numpy as np
from PIL import Image


def icon_of_file(path):
    """The icon's image as 0xAARRGGBB values, rows top first; 0 where it is transparent."""
    with Image.open(path) as image:
        rgba = np.asarray(image.convert("RGBA")).astype(np.uint32)
    argb = rgba[..., 3] << 24 | rgba[..., 0] << 16 | rgba[..., 1] << 8 | rgba[..., 2]
    return np.where(rgba[..., 3] == 0, 0, argb)
