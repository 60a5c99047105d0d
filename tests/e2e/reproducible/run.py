#!/usr/bin/python3
"""Two builds of the same commit, made in different folders at different times, against each
other: every artefact byte for byte, and the times they carry are the commit's.

Usage, from the repository's root: python3 -m tests.e2e.reproducible.run FIRST_TREE SECOND_TREE SOURCE_DATE_EPOCH VERSION

Prints each artefact's SHA-256 from both builds; for an artefact that differs, the first
differing bytes of both and, where diffoscope is installed, its report. Closes with
'N passed, N failed'; exits non-zero if any failed.
"""
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import time
import zipfile

from harness.cases import Failure, Tally, case_names, expect

DIFFOSCOPE_LINES = 60
CONTEXT = 16
DEB_ARCHES = ("amd64", "arm64")


def debs(version):
    return ["build/packages/vintalume_%s_%s.deb" % (version, arch) for arch in DEB_ARCHES]


def artefacts(version):
    """The files a user or a packager gets, by their path in a tree."""
    return debs(version) + [
        "build/packages/vintalume-%s-win32.zip" % version,
        "build/packages/SHA256SUMS",
        "build/windows/vintalume.exe",
        # The native programs that go into the .debs, before cpack strips them.
        "build/package/vintalume",
        "build/package-arm64/vintalume",
        "build/web/page/index.html",
        "build/web/page/sw.js"]


def page_files(tree):
    """The page's files named by their hash, as the first build named them (index.html names them,
    so a second build that names others differs there too)."""
    folder = os.path.join(tree, "build/web/page")
    names = os.listdir(folder) if os.path.isdir(folder) else []
    return ["build/web/page/" + n for n in sorted(names)
            if re.match(r"^(vintalume|page)\.[0-9a-f]{16}\.(js|css|wasm)$", n)]



def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def hex_line(data):
    return " ".join("%02x" % b for b in data)


def first_difference(a, b):
    """The offset of the first byte that differs (or where the shorter one ends), and the
    bytes of both from a little before it."""
    n = min(len(a), len(b))
    at = next((i for i in range(n) if a[i] != b[i]), n)
    start = max(0, at - CONTEXT // 2)
    return at, a[start:start + CONTEXT], b[start:start + CONTEXT], start


def ar_members(data):
    """(name, mtime, uid, gid, body) of each member of an ar archive, in order."""
    expect(data[:8] == b"!<arch>\n", "not an ar archive")
    at, found = 8, []
    while at < len(data):
        head = data[at:at + 60]
        size = int(head[48:58])
        found.append((head[:16].decode().rstrip().rstrip("/"), int(head[16:28]), int(head[28:34]),
                      int(head[34:40]), data[at + 60:at + 60 + size]))
        at += 60 + size + (size & 1)
    return found


class Cases:
    def __init__(self, first, second, epoch, version):
        self.first, self.second, self.epoch, self.version = first, second, int(epoch), version

    def compare(self, rel):
        a_path, b_path = os.path.join(self.first, rel), os.path.join(self.second, rel)
        for p in (a_path, b_path):
            expect(os.path.isfile(p), "%s was not built" % p)
        a_hash, b_hash = sha256(a_path), sha256(b_path)
        print("  %s  first" % a_hash)
        print("  %s  second" % b_hash)
        if a_hash == b_hash:
            return
        with open(a_path, "rb") as f:
            a = f.read()
        with open(b_path, "rb") as f:
            b = f.read()
        at, a_bytes, b_bytes, start = first_difference(a, b)
        print("  first difference at byte %d (0x%x) of %d and %d bytes" % (at, at, len(a), len(b)))
        print("  first  @0x%x: %s" % (start, hex_line(a_bytes)))
        print("  second @0x%x: %s" % (start, hex_line(b_bytes)))
        if shutil.which("diffoscope"):
            r = subprocess.run(["diffoscope", "--no-progress", "--text", "-", a_path, b_path],
                               capture_output=True, text=True, timeout=600)
            lines = r.stdout.splitlines()
            for line in lines[:DIFFOSCOPE_LINES]:
                print("  | " + line)
            if len(lines) > DIFFOSCOPE_LINES:
                print("  | ... %d more lines" % (len(lines) - DIFFOSCOPE_LINES))
        raise Failure("%s differs between the two builds" % rel)

    # ---- the times inside: the commit's, not the clock's -------------------------------------

    def exe_time(self, tree):
        with open(os.path.join(tree, "build/windows/vintalume.exe"), "rb") as f:
            exe = f.read()
        pe = struct.unpack_from("<I", exe, 0x3C)[0]
        expect(exe[pe:pe + 4] == b"PE\0\0", "vintalume.exe is no PE file")
        return struct.unpack_from("<I", exe, pe + 8)[0]

    def case_the_exe_header_carries_the_commit_time(self):
        for tree in (self.first, self.second):
            got = self.exe_time(tree)
            expect(got == self.epoch, "%s/build/windows/vintalume.exe is dated %d, not %d"
                   % (tree, got, self.epoch))

    def case_the_deb_members_carry_the_commit_time_and_root(self):
        for path in (os.path.join(tree, deb) for tree in (self.first, self.second)
                     for deb in debs(self.version)):
            with open(path, "rb") as f:
                members = ar_members(f.read())
            expect([m[0] for m in members] == ["debian-binary", "control.tar.gz", "data.tar.xz"],
                   "the .deb holds %s" % [m[0] for m in members])
            for name, mtime, uid, gid, body in members:
                expect((mtime, uid, gid) == (self.epoch, 0, 0), "%s in %s: time %d, owner %d:%d"
                       % (name, path, mtime, uid, gid))
                if not name.endswith(".tar.gz") and not name.endswith(".tar.xz"):
                    continue
                with tarfile.open(fileobj=io.BytesIO(body)) as tar:
                    for m in tar.getmembers():
                        expect(m.mtime == self.epoch and (m.uid, m.gid, m.uname, m.gname)
                               == (0, 0, "root", "root"), "%s in %s: time %d, owner %s:%s (%d:%d)"
                               % (m.name, name, m.mtime, m.uname, m.gname, m.uid, m.gid))

    def case_the_zip_entries_carry_the_commit_time_in_order(self):
        want = time.gmtime(self.epoch)[:6]
        # A zip keeps the time to the even second below.
        want = want[:5] + (want[5] - want[5] % 2,)
        for tree in (self.first, self.second):
            path = os.path.join(tree, "build/packages/vintalume-%s-win32.zip" % self.version)
            with zipfile.ZipFile(path) as z:
                names = z.namelist()
                expect(names == sorted(names), "the zip's members are not in order: %s" % names)
                for info in z.infolist():
                    expect(info.date_time == want, "%s in %s is dated %s" % (info.filename, path,
                                                                           info.date_time))
                    expect(not info.extra, "%s in %s carries extra fields (owner, times)"
                           % (info.filename, path))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    first, second, epoch, version = sys.argv[1:5]
    cases = Cases(first, second, epoch, version)
    tally = Tally()
    for rel in artefacts(version) + page_files(first):
        name = "case_" + rel
        setattr(cases, name, lambda rel=rel: cases.compare(rel))
        tally.run(cases, name, group="the same bytes")
    for name in case_names(Cases):
        tally.run(cases, name)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
