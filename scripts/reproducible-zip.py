#!/usr/bin/python3
"""Zips a folder so that the same files give the same bytes: members in sorted order, each
dated SOURCE_DATE_EPOCH (as UTC), no owner, access time or host in any extra field, and a
mode of 755 for a program and 644 for anything else, whatever the umask was.

Usage: SOURCE_DATE_EPOCH=SECONDS reproducible-zip.py ZIP FOLDER
The members are named FOLDER's last component / their path inside it.
"""
import os
import sys
import time
import zipfile


def members(folder):
    """The regular files under folder, as paths relative to it, in byte order."""
    found = []
    for d, subdirs, names in os.walk(folder):
        for n in names:
            p = os.path.join(d, n)
            if os.path.islink(p) or not os.path.isfile(p):
                raise SystemExit("reproducible-zip: %s is not a regular file" % p)
            found.append(os.path.relpath(p, folder))
    return sorted(found, key=lambda p: p.encode())


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    out, folder = sys.argv[1], sys.argv[2].rstrip("/")
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch.isdigit():
        raise SystemExit("reproducible-zip: SOURCE_DATE_EPOCH is %r, not seconds since 1970" % epoch)
    # A zip's own dates start in 1980.
    stamp = time.gmtime(max(int(epoch), 315532800))[:6]
    top = os.path.basename(folder)
    with zipfile.ZipFile(out + ".part", "w") as z:
        for rel in members(folder):
            path = os.path.join(folder, rel)
            info = zipfile.ZipInfo("%s/%s" % (top, rel.replace(os.sep, "/")), stamp)
            info.create_system = 3  # Unix, so unzip reads the mode below
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".part", out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
