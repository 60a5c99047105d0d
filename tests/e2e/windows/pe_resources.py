#!/usr/bin/python3
"""Reads the resource table of a PE executable and checks it against the program's assets.

Usage: pe_resources.py EXE RES_DIR [--omit ID ...]

The table must hold exactly the program's six resources (less any left out with --omit), each in
US English with code page 0, with the bytes of the files in RES_DIR: a bitmap without its 14-byte
file header, the sound file whole, the icon image and group as an icon file splits into them.
"""
import argparse
import struct
import sys

RT_BITMAP = 2
RT_ICON = 3
RT_GROUP_ICON = 14
LANG_EN_US = 1033


class PeError(Exception):
    pass


def _u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def _u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def read_resources(data):
    """Returns [(type, name, lang, codepage, bytes)]; type and name are ints or strings."""
    if data[:2] != b"MZ":
        raise PeError("no MZ header")
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    nsections = _u16(data, pe + 6)
    opt = pe + 24
    opt_size = _u16(data, pe + 20)
    magic = _u16(data, opt)
    if magic != 0x10B:
        raise PeError("not PE32 (optional header magic 0x%x)" % magic)
    # PE32: the data directories start 96 bytes into the optional header; resources are entry 2.
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, opt + 96 + 2 * 8)
    if rsrc_rva == 0:
        return []
    sections = []
    sec = opt + opt_size
    for i in range(nsections):
        vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, sec + 40 * i + 8)
        sections.append((va, max(vsize, rawsize), rawptr))

    def rva_to_offset(rva, length):
        for va, size, rawptr in sections:
            if va <= rva and rva + length <= va + size:
                return rawptr + rva - va
        raise PeError("RVA 0x%x (+%d) lies in no section" % (rva, length))

    base = rva_to_offset(rsrc_rva, rsrc_size)

    def name_of(entry_name):
        if entry_name & 0x80000000:
            o = base + (entry_name & 0x7FFFFFFF)
            n = _u16(data, o)
            return data[o + 2:o + 2 + 2 * n].decode("utf-16-le")
        return entry_name

    def entries(dir_offset):
        o = base + dir_offset
        count = _u16(data, o + 12) + _u16(data, o + 14)
        for i in range(count):
            name, target = struct.unpack_from("<II", data, o + 16 + 8 * i)
            yield name_of(name), target

    out = []
    for rtype, t1 in entries(0):
        if not t1 & 0x80000000:
            raise PeError("type level entry is not a directory")
        for rname, t2 in entries(t1 & 0x7FFFFFFF):
            if not t2 & 0x80000000:
                raise PeError("name level entry is not a directory")
            for lang, t3 in entries(t2 & 0x7FFFFFFF):
                if t3 & 0x80000000:
                    raise PeError("language level entry is a directory")
                rva, size, codepage, _ = struct.unpack_from("<IIII", data, base + t3)
                o = rva_to_offset(rva, size)
                out.append((rtype, rname, lang, codepage, data[o:o + size]))
    return out


def expected_resources(res_dir):
    """The six resources as they must appear, taken from the asset files: {(type, name): bytes}."""
    def read(name):
        with open("%s/%s" % (res_dir, name), "rb") as f:
            return f.read()

    def packed_dib(name):
        b = read(name)
        if b[:2] != b"BM" or _u32(b, 2) != len(b):
            raise PeError("%s is not a whole bitmap file" % name)
        return b[14:]

    ico = read("vintalume.ico")
    if _u16(ico, 0) != 0 or _u16(ico, 2) != 1 or _u16(ico, 4) != 1:
        raise PeError("vintalume.ico is not an icon file with one image")
    w, h, colours, reserved, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6)
    image = ico[offset:offset + size]
    group = struct.pack("<HHHBBBBHHIH", 0, 1, 1, w, h, colours, reserved, planes, bits, size, 1)
    return {
        (RT_BITMAP, 101): packed_dib("frame_strip.bmp"),
        (RT_BITMAP, 102): packed_dib("frame_mask.bmp"),
        (RT_BITMAP, 103): packed_dib("backdrop.bmp"),
        ("WAVE", 105): read("loop.wav"),
        (RT_ICON, 1): image,
        (RT_GROUP_ICON, 32512): group,
    }


# The sizes the program's resources have by design, whatever the pictures show.
EXPECTED_SIZES = {
    (RT_BITMAP, 101): 449064,
    (RT_BITMAP, 102): 56048,
    (RT_BITMAP, 103): 121064,
    ("WAVE", 105): 29376,
    (RT_ICON, 1): 744,
    (RT_GROUP_ICON, 32512): 20,
}


def check(exe_bytes, res_dir, omitted=()):
    """Returns a list of faults; empty when the table is as it must be."""
    faults = []
    expected = expected_resources(res_dir)
    for key in list(expected):
        if key[0] == RT_BITMAP and key[1] in omitted:
            del expected[key]
    seen = {}
    for rtype, rname, lang, codepage, body in read_resources(exe_bytes):
        key = (rtype, rname)
        label = "type %r id %r" % key
        if key in seen:
            faults.append("%s appears more than once" % label)
        seen[key] = body
        if key not in expected:
            faults.append("%s is not one of the program's resources" % label)
            continue
        if lang != LANG_EN_US:
            faults.append("%s has language %d, not %d" % (label, lang, LANG_EN_US))
        if codepage != 0:
            faults.append("%s has code page %d, not 0" % (label, codepage))
        if len(body) != EXPECTED_SIZES[key]:
            faults.append("%s has %d bytes, not %d" % (label, len(body), EXPECTED_SIZES[key]))
        if body != expected[key]:
            faults.append("%s differs from its file in res/" % label)
    for key in expected:
        if key not in seen:
            faults.append("type %r id %r is missing" % key)
    return faults


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("res_dir")
    ap.add_argument("--omit", type=int, action="append", default=[])
    args = ap.parse_args()
    with open(args.exe, "rb") as f:
        data = f.read()
    try:
        faults = check(data, args.res_dir, args.omit)
    except PeError as e:
        faults = [str(e)]
    for f in faults:
        print("%s: %s" % (args.exe, f))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
