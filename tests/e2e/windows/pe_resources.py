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

import pefile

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


def _id_or_name(entry):
    return str(entry.name) if entry.name is not None else entry.id


def read_resources(data):
    """Returns [(type, name, lang, codepage, bytes)]; type and name are ints or strings. The
    table is read by pefile, apart from anything of the program's own."""
    try:
        pe = pefile.PE(data=data, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except pefile.PEFormatError as e:
        raise PeError(str(e)) from None
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        raise PeError("not PE32 (optional header magic 0x%x)" % pe.OPTIONAL_HEADER.Magic)
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return []
    out = []
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if not hasattr(rtype, "directory"):
            raise PeError("type level entry is not a directory")
        for rname in rtype.directory.entries:
            if not hasattr(rname, "directory"):
                raise PeError("name level entry is not a directory")
            for lang in rname.directory.entries:
                if not hasattr(lang, "data"):
                    raise PeError("language level entry is a directory")
                entry = lang.data.struct
                out.append((_id_or_name(rtype), _id_or_name(rname), lang.id, entry.CodePage,
                            pe.get_data(entry.OffsetToData, entry.Size)))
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
