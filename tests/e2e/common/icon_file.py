"""The program's icon file read by the tests themselves, apart from the platform's reader."""

from tests.e2e.common.cases import expect


def icon_of_file(path):
    """The .ico's one image as 0xAARRGGBB values, top row first (AND-mask bits: transparent)."""
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[18:22], "little")
    img = data[offset:]
    width = int.from_bytes(img[4:8], "little", signed=True)
    height = int.from_bytes(img[8:12], "little", signed=True) // 2
    bits = int.from_bytes(img[14:16], "little")
    expect(bits == 4, "the icon test reads 4-bit icons only")
    palette = [tuple(img[40 + 4 * i:43 + 4 * i]) for i in range(16)]  # blue, green, red
    stride = (width * 4 + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    pixels = 40 + 64
    mask = pixels + stride * height
    out = []
    for y in range(height):
        row = height - 1 - y
        for x in range(width):
            byte = img[pixels + row * stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 15
            b, g, r = palette[index]
            transparent = img[mask + row * mask_stride + x // 8] >> (7 - x % 8) & 1
            out.append(0 if transparent else 0xFF000000 | r << 16 | g << 8 | b)
    return width, height, out
