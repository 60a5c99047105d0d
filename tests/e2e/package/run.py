#!/usr/bin/python3
"""The packages as a user gets them: the Debian package's fields, files and validators, the
program installed from it with apt started from its desktop entry's Exec line to an exact
first picture, its removal leaving nothing behind, `cmake --install` into a prefix under
DESTDIR, and the Windows zip's contents. The arm64 package gets the same checks of its file,
and its program, unpacked, runs under qemu-user to an exact first picture (it cannot be
installed beside the amd64 one).

Usage, from the repository's root: python3 -m tests.e2e.package.run DEB ZIP
       PACKAGE_BUILD_DIR WINDOWS_EXE RES_DIR ARTIFACT_DIR ARM64_DEB ARM64_PACKAGE_BUILD_DIR

Installing onto the machine needs root (or sudo without a password); the case fails
without it, and refuses to run if vintalume is installed already. Prints one line per case
and closes with 'N passed, N failed'; exits non-zero if any failed.
"""
import fcntl
import gzip
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import zipfile

import numpy as np
from PIL import Image

from harness import reference, watching, xgrab, xwin
from harness.cases import Failure, Tally, case_names, expect
from harness.native_session import NativeSession
from harness.sizes import NATIVE_CLIENT as CLIENT
from harness.waiting import poll, wait_exit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))

# Where the machine-wide lock of the install case lives (see machine_lock).
LOCK_DIR = "/run/vintalume-package-test"
APP_ID = "org.vintalume.Vintalume"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# Relative to the prefix: everything the package and `cmake --install` put in place.
FILES = {
    "bin/vintalume": 0o755,
    "share/applications/%s.desktop" % APP_ID: 0o644,
    "share/metainfo/%s.metainfo.xml" % APP_ID: 0o644,
    "share/doc/vintalume/copyright": 0o644,
    "share/doc/vintalume/changelog.gz": 0o644,
    "share/man/man1/vintalume.1.gz": 0o644,
}
FILES.update({"share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, APP_ID): 0o644 for n in ICON_SIZES})
DESKTOP = "share/applications/%s.desktop" % APP_ID
METAINFO = "share/metainfo/%s.metainfo.xml" % APP_ID
# What a desktop session's launcher looks programs up in.
SESSION_PATH = "/usr/local/bin:/usr/bin:/bin"
WINDOW_TIMEOUT = 30
# Each package's architecture: where its libraries are on a multiarch machine, and what runs
# its program here (nothing for the machine's own).
ARCHES = {
    "amd64": {"multiarch": "x86_64-linux-gnu", "runner": []},
    "arm64": {"multiarch": "aarch64-linux-gnu", "runner": ["qemu-aarch64"]},
}


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=900, **kw)


def files_under(top):
    """{relative path: mode} of the regular files and links under top; and the directories."""
    files, dirs = {}, set()
    for d, subdirs, names in os.walk(top):
        for s in subdirs:
            dirs.add(os.path.relpath(os.path.join(d, s), top))
        for n in names:
            p = os.path.join(d, n)
            files[os.path.relpath(p, top)] = stat.S_IMODE(os.lstat(p).st_mode)
    return files, dirs


def desktop_entry(path):
    """The [Desktop Entry] group's keys."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                keys[k.strip()] = v.strip()
    return keys


def exec_argv(value):
    """The Exec key as an argument list, its field codes (%f, %U, ...) dropped as a launcher
    does when it opens no file."""
    argv = []
    for arg in shlex.split(value):
        if len(arg) == 2 and arg[0] == "%" and arg[1] != "%":
            continue
        argv.append(arg.replace("%%", "%"))
    return argv


def orange_share(rgba):
    """The share of an icon's opaque pixels in a saturated orange (hue 15 to 45 degrees)."""
    opaque = rgba[..., 3] == 255
    rgb = rgba[..., :3].astype(np.float64) / 255
    top, low = rgb.max(2), rgb.min(2)
    span = np.maximum(top - low, 1e-9)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    hue = np.where(top == r, (g - b) / span % 6, np.where(top == g, (b - r) / span + 2, (r - g) / span + 4)) * 60
    orange = opaque & (top > 0.5) & (span / np.maximum(top, 1e-9) > 0.6) & (hue >= 15) & (hue <= 45)
    return orange.sum() / max(opaque.sum(), 1)


class Cases:
    def __init__(self, deb, zip_path, package_build, windows_exe, res_dir, artifacts,
                 arch="amd64"):
        self.deb, self.zip, self.package_build = deb, zip_path, package_build
        self.windows_exe, self.res_dir, self.artifacts = windows_exe, res_dir, artifacts
        self.arch = arch
        self.version = self.project_version()
        self.tmp = tempfile.mkdtemp(prefix="vl-package-")
        self._root = None

    def project_version(self):
        with open(os.path.join(self.package_build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_PROJECT_VERSION:"):
                    return line.split("=", 1)[1].strip()
        raise Failure("no project version in the package build's cache")

    def root(self):
        """The package unpacked, as dpkg would lay it out under /."""
        if self._root is None:
            root = os.path.join(self.tmp, "root")
            r = run(["dpkg-deb", "-x", self.deb, root])
            expect(r.returncode == 0, "dpkg-deb -x failed: %s" % r.stderr.strip())
            self._root = root
        return self._root

    def field(self, name):
        r = run(["dpkg-deb", "-f", self.deb, name])
        expect(r.returncode == 0, "dpkg-deb -f %s failed: %s" % (name, r.stderr.strip()))
        return r.stdout.strip()

    # ---- the package file ------------------------------------------------------------------

    def case_lintian_reports_no_errors(self):
        r = run(["lintian", "--pedantic", "--display-info", self.deb])
        lines = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:", "I:", "P:")]
        for l in lines:
            print("  " + l)
        errors = [l for l in lines if l.startswith("E:")]
        expect(not errors, "lintian reports %d errors" % len(errors))
        expect(r.returncode == 0, "lintian exited with %d: %s" % (r.returncode, r.stderr.strip()))
        print("  %d warnings, %d other notes" % (sum(l.startswith("W:") for l in lines),
                                                 sum(l[:2] in ("I:", "P:") for l in lines)))

    def case_control_fields(self):
        expect(os.path.basename(self.deb) == "vintalume_%s_%s.deb" % (self.version, self.arch),
               "the package file is named %s" % os.path.basename(self.deb))
        for name, want in (("Package", "vintalume"), ("Version", self.version),
                           ("Architecture", self.arch)):
            got = self.field(name)
            expect(got == want, "%s is %r, not %r" % (name, got, want))
        for name in ("Maintainer", "Section", "Priority", "Description", "Homepage"):
            expect(self.field(name), "no %s field" % name)

    def case_depends_names_every_linked_library(self):
        """Each shared library the program needs is provided by a package in Depends."""
        field = self.field("Depends")
        expect(field, "the package has no Depends")
        depends = {d.split()[0] for d in field.replace("|", ",").split(",") if d.strip()}
        binary = os.path.join(self.root(), "usr/bin/vintalume")
        r = run(["objdump", "-p", binary])
        needed = [l.split()[1] for l in r.stdout.splitlines() if l.strip().startswith("NEEDED")]
        expect(needed, "objdump found no NEEDED libraries in the program")
        for lib in needed:
            owners = set()
            multiarch = ARCHES[self.arch]["multiarch"]
            for d in ("/lib/" + multiarch, "/usr/lib/" + multiarch):
                p = os.path.join(d, lib)
                if not os.path.exists(p):
                    continue
                # dpkg knows a file by the path its package gave, /lib or /usr/lib, link or not.
                real = os.path.realpath(p)
                for candidate in {p, real, real.replace("/usr/lib/", "/lib/", 1)}:
                    s = run(["dpkg-query", "-S", candidate])
                    if s.returncode == 0:
                        for line in s.stdout.splitlines():
                            owners |= {o.strip().split(":")[0] for o in line.split(": ")[0].split(",")}
            expect(owners, "no package on this machine holds %s" % lib)
            expect(owners & depends, "%s comes from %s, none of them in Depends (%s)"
                   % (lib, sorted(owners), sorted(depends)))
        print("  Depends: %s" % field)

    def case_the_shipped_program_is_hardened(self):
        """The program as the package ships it, stripped, read back as the build's own is."""
        binary = os.path.join(self.root(), "usr/bin/vintalume")
        r = run([sys.executable, os.path.join(ROOT, "tests/hardening/check_elf.py"), binary])
        for line in r.stdout.splitlines():
            print("  " + line)
        expect(r.returncode == 0, "check_elf.py finds the shipped program's hardening short (%d)"
               % r.returncode)

    def case_holds_exactly_the_installed_files(self):
        r = run(["dpkg-deb", "-c", self.deb])
        owners = {l.split()[1] for l in r.stdout.splitlines()}
        expect(owners == {"root/root"}, "files owned by %s" % sorted(owners))
        files, dirs = files_under(self.root())
        want = {"usr/" + p: mode for p, mode in FILES.items()}
        expect(set(files) == set(want), "the package holds %s more and lacks %s"
               % (sorted(set(files) - set(want)), sorted(set(want) - set(files))))
        for path, mode in want.items():
            expect(files[path] == mode, "%s has mode %o, not %o" % (path, files[path], mode))
        for d in dirs:
            m = stat.S_IMODE(os.stat(os.path.join(self.root(), d)).st_mode)
            expect(m == 0o755, "directory %s has mode %o" % (d, m))
        r = run(["file", "-b", os.path.join(self.root(), "usr/bin/vintalume")])
        expect("stripped" in r.stdout and "not stripped" not in r.stdout,
               "the program is not stripped: %s" % r.stdout.strip())
        machine = {"amd64": "x86-64", "arm64": "ARM aarch64"}[self.arch]
        expect(r.stdout.startswith("ELF 64-bit LSB pie executable, %s," % machine),
               "the program is not a %s executable: %s" % (machine, r.stdout.strip()))

    def case_desktop_entry_and_metainfo_validate(self):
        root = self.root()
        r = run(["desktop-file-validate", os.path.join(root, "usr", DESKTOP)])
        expect(r.returncode == 0 and not r.stdout.strip(),
               "desktop-file-validate: %s" % (r.stdout + r.stderr).strip())
        r = run(["appstreamcli", "validate", "--no-net", "--explain", os.path.join(root, "usr", METAINFO)])
        print("  " + r.stdout.strip().replace("\n", "\n  "))
        expect(r.returncode == 0, "appstreamcli validate failed")
        r = run(["appstreamcli", "validate-tree", "--no-net", root])
        expect(r.returncode == 0, "appstreamcli validate-tree: %s" % r.stdout.strip())
        entry = desktop_entry(os.path.join(root, "usr", DESKTOP))
        for key, want in (("Type", "Application"), ("Name", "Vintalume"), ("Icon", APP_ID),
                          ("Terminal", "false")):
            expect(entry.get(key) == want, "the desktop entry's %s is %r" % (key, entry.get(key)))
        expect(entry.get("Comment") and entry.get("Categories"), "no Comment or Categories")
        expect(exec_argv(entry.get("Exec", "")) == ["vintalume"],
               "the desktop entry's Exec is %r" % entry.get("Exec"))

    def case_versions_and_screenshot_agree(self):
        """The package, the changelog's newest entry, the newest AppStream release and the man
        page carry the project's version; the screenshot has the size the metainfo gives."""
        import xml.etree.ElementTree as ET
        root = self.root()
        plain = os.path.join(self.tmp, "changelog")
        with gzip.open(os.path.join(root, "usr/share/doc/vintalume/changelog.gz")) as f:
            open(plain, "wb").write(f.read())
        r = run(["dpkg-parsechangelog", "-l", plain, "-S", "Version"])
        expect(r.returncode == 0, "dpkg-parsechangelog: %s" % r.stderr.strip())
        expect(r.stdout.strip() == self.version, "the changelog's newest version is %r, not %r"
               % (r.stdout.strip(), self.version))
        meta = ET.parse(os.path.join(root, "usr", METAINFO)).getroot()
        releases = meta.findall("releases/release")
        expect(releases and releases[0].get("version") == self.version,
               "the metainfo's newest release is %r" % (releases and releases[0].get("version")))
        with gzip.open(os.path.join(root, "usr/share/man/man1/vintalume.1.gz"), "rt") as f:
            th = next(l for l in f if l.startswith(".TH"))
        expect('"vintalume %s"' % self.version in th, "the man page says %r" % th.strip())
        image = meta.find("screenshots/screenshot/image")
        expect(image is not None, "the metainfo has no screenshot")
        shot = Image.open(os.path.join(ROOT, "docs", "screenshot.png"))
        expect(shot.size == (int(image.get("width")), int(image.get("height"))),
               "docs/screenshot.png is %dx%d, the metainfo says %sx%s"
               % (shot.size + (image.get("width"), image.get("height"))))

    def case_icons_are_drawn_for_each_size_in_full_colour(self):
        """Each size is the generator's drawing for it (res/icons), with a transparent
        surround, its head in orange, and no size a whole-multiple resampling of another."""
        got = {}
        for n in ICON_SIZES:
            path = os.path.join(self.root(), "usr", "share/icons/hicolor/%dx%d/apps/%s.png"
                                % (n, n, APP_ID))
            png = Image.open(path)
            expect(png.mode == "RGBA", "the %d icon is %s, not RGBA" % (n, png.mode))
            got[n] = np.asarray(png)
            want = np.asarray(Image.open(os.path.join(self.res_dir, "icons", "%dx%d.png" % (n, n))).convert("RGBA"))
            expect(got[n].shape == want.shape, "the %d icon is %dx%d" % (n, got[n].shape[1], got[n].shape[0]))
            diff = int(np.any(got[n] != want, axis=2).sum())
            expect(diff == 0, "%d pixels of the %d x %d icon differ from res/icons" % (diff, n, n))
            corners = got[n][[0, 0, -1, -1], [0, -1, 0, -1], 3]
            expect(not corners.any(), "the %d icon's corners are not transparent" % n)
            expect(got[n][n // 2, n // 2, 3] == 255, "the %d icon's middle is not opaque" % n)
            share = orange_share(got[n])
            expect(share >= 0.2, "only %.0f %% of the %d icon is orange" % (100 * share, n))
        for small in ICON_SIZES:
            for large in ICON_SIZES:
                if large <= small or large % small:
                    continue
                k = large // small
                sampled = got[large][k // 2::k, k // 2::k]
                enlarged = np.kron(got[small], np.ones((k, k, 1), np.uint8))
                expect(not np.array_equal(sampled, got[small]), "the %d icon is the %d sampled" % (small, large))
                expect(not np.array_equal(enlarged, got[large]), "the %d icon is the %d enlarged" % (large, small))

    # ---- cmake --install --------------------------------------------------------------------

    def case_cmake_install_honours_prefix_and_destdir(self):
        dest = os.path.join(self.tmp, "destdir")
        env = dict(os.environ, DESTDIR=dest)
        r = run(["cmake", "--install", self.package_build, "--prefix", "/opt/vintalume"], env=env)
        expect(r.returncode == 0, "cmake --install failed: %s" % (r.stdout + r.stderr).strip()[-500:])
        everything, _ = files_under(dest)
        outside = [p for p in everything if not p.startswith("opt/vintalume/")]
        expect(not outside, "installed outside the prefix: %s" % outside)
        files, _ = files_under(os.path.join(dest, "opt/vintalume"))
        expect(set(files) == set(FILES), "cmake --install put %s more and %s less"
               % (sorted(set(files) - set(FILES)), sorted(set(FILES) - set(files))))

    # ---- on the machine ---------------------------------------------------------------------

    def as_root(self):
        if os.geteuid() == 0:
            return []
        expect(shutil.which("sudo") and run(["sudo", "-n", "true"]).returncode == 0,
               "installing onto the machine needs root or sudo without a password")
        return ["sudo", "-n"]

    def status(self):
        r = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "vintalume"])
        return r.stdout.strip() if r.returncode == 0 else ""

    def case_apt_install_run_from_the_desktop_entry_and_remove(self):
        sudo = self.as_root()
        lock = self.machine_lock(sudo)
        try:
            expect(not self.status().startswith("i"),
                   "vintalume is installed on this machine already; not touching it")
            apt = sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=900", "-y", "-q"]
            r = run(apt + ["install", "--no-install-recommends", os.path.abspath(self.deb)],
                    env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            try:
                expect(r.returncode == 0, "apt-get install failed: %s" % (r.stdout + r.stderr)[-800:])
                expect(self.status() == "ii", "after apt-get install the status is %r" % self.status())
                listed = run(["dpkg", "-L", "vintalume"]).stdout.split()
                self.run_installed_from_its_desktop_entry()
            finally:
                r = run(apt + ["remove", "vintalume"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            expect(r.returncode == 0, "apt-get remove failed: %s" % (r.stdout + r.stderr)[-800:])
            expect(self.status() in ("", "un"), "after apt-get remove the status is %r" % self.status())
            left = []
            for p in listed:
                if os.path.isdir(p) and not os.path.islink(p):
                    # A folder may stay only while another package holds it.
                    if run(["dpkg-query", "-S", p]).returncode != 0:
                        left.append(p)
                elif os.path.lexists(p):
                    left.append(p)
            expect(not left, "left behind after apt-get remove: %s" % left)
            print("  installed %d paths, removed all" % len(listed))
        finally:
            os.close(lock)

    def machine_lock(self, sudo):
        """One run at a time on a machine, the package being one: a lock in a folder only root
        writes (/run is root's), so that nobody can plant a link there for root to follow.
        Returns the locked descriptor."""
        r = run(sudo + ["install", "-d", "-o", "root", "-g", "root", "-m", "0755", LOCK_DIR])
        expect(r.returncode == 0, "cannot make %s: %s" % (LOCK_DIR, r.stderr.strip()))
        for path in (os.path.dirname(LOCK_DIR), LOCK_DIR):
            st = os.lstat(path)
            expect(stat.S_ISDIR(st.st_mode) and st.st_uid == 0 and not st.st_mode & 0o022,
                   "%s is not a folder only root writes" % path)
        lock = os.path.join(LOCK_DIR, "lock")
        r = run(sudo + ["sh", "-c", ': >> "$1"', "sh", lock])
        expect(r.returncode == 0, "cannot make %s: %s" % (lock, r.stderr.strip()))
        fd = os.open(lock, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    def run_installed_from_its_desktop_entry(self):
        entry = desktop_entry("/usr/" + DESKTOP)
        argv = exec_argv(entry.get("Exec", ""))
        expect(argv, "the installed desktop entry has no Exec")
        program = shutil.which(argv[0], path=SESSION_PATH)
        expect(program == "/usr/bin/vintalume", "Exec %r finds %r on %s" % (argv[0], program, SESSION_PATH))
        self.first_picture_exact(argv, "installed", "/usr/bin/vintalume")

    def case_unpacked_program_runs_under_qemu_to_an_exact_first_picture(self):
        """The shipped arm64 program, stripped and built with the package's flags, through
        qemu-user: its libraries are found, and its first picture and those after are exact."""
        program = os.path.join(self.root(), "usr/bin/vintalume")
        self.first_picture_exact(ARCHES[self.arch]["runner"] + [program], "unpacked-" + self.arch)

    def first_picture_exact(self, argv, tag, exe=None):
        """Runs argv in an Xvfb of its own until its first picture, which must be the first
        tick's exactly, and a few after it, which must be composed states; then a close request
        must end it with 0. With `exe`, the process must be running that file."""
        assets = reference.load_assets(self.res_dir)
        states = reference.States(assets, *CLIENT)
        # The first tick composes over the back buffer as created, all zeros.
        first = reference.compose(assets, 0, CLIENT[0], CLIENT[1],
                                  np.zeros((CLIENT[1], CLIENT[0], 3), np.uint8))
        session = NativeSession(os.path.join(self.artifacts, "x-" + tag))
        try:
            env = dict(session.env, PATH=SESSION_PATH)
            with open(os.path.join(self.artifacts, tag + ".log"), "wb") as log:
                proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=log, start_new_session=True)
            grabber = xgrab.Grabber(session.display)
            try:
                running = os.path.realpath("/proc/%d/exe" % proc.pid)
                expect(exe is None or running == exe, "the process runs %s" % running)
                # Looked for without pause: the first tick's picture shows for a tenth of a
                # second, a few hundredths after the window appears.
                def found():
                    expect(proc.poll() is None, "the program ended early with exit code %s"
                           % proc.returncode)
                    return xwin.find_windows(watching.CAPTION_RE, session.env)
                wids = poll(found, WINDOW_TIMEOUT, interval=0)
                expect(wids, "no window captioned 'Vintalume....' within %d s" % WINDOW_TIMEOUT)
                wid = wids[0]
                # Grab as fast as the display answers until something other than one colour
                # shows (a window not drawn yet is black, its background white): that must be
                # the first tick's picture, exactly.
                def drawn(shot):
                    return shot is not None and shot.size and np.any(shot != shot[0, 0])
                end = time.monotonic() + WINDOW_TIMEOUT
                shot = None
                while time.monotonic() < end:
                    shot = grabber.grab(wid)
                    if drawn(shot):
                        break
                expect(drawn(shot), "the window stayed one colour")
                if not np.array_equal(shot, first):
                    xwin.save_png(shot, os.path.join(self.artifacts, "first-shown.png"))
                    expect(shot.shape == first.shape, "the first picture is %dx%d, not %dx%d"
                           % (shot.shape[1], shot.shape[0], CLIENT[0], CLIENT[1]))
                    later = states.match(shot)
                    raise Failure("the first picture shown is not the first tick's%s"
                                  % (" but state %d's: the first was missed" % later[0]
                                     if later else " nor any state's"))
                seen = watching.watch(wid, session.env, states, tag,
                                      lambda s, name: xwin.save_png(s, os.path.join(self.artifacts, name)))
                print("  first picture exact, then states %s" % seen)
                xwin.request_close(wid, session.display)
                code = wait_exit(proc, 20)
                expect(code == 0, "exit code %s after a close request" % code)
            finally:
                grabber.close()
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        finally:
            session.close()

    # ---- the Windows zip --------------------------------------------------------------------

    def case_zip_holds_the_exe_and_a_readme(self):
        top = "vintalume-%s-win32" % self.version
        expect(os.path.basename(self.zip) == top + ".zip", "the zip is named %s"
               % os.path.basename(self.zip))
        with zipfile.ZipFile(self.zip) as z:
            expect(z.testzip() is None, "a member of the zip is damaged")
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            expect(names == [top + "/README.txt", top + "/vintalume.exe"],
                   "the zip holds %s" % names)
            exe = z.read(top + "/vintalume.exe")
            readme = z.read(top + "/README.txt")
        with open(self.windows_exe, "rb") as f:
            expect(exe == f.read(), "the zip's vintalume.exe is not the Windows build's")
        pe = int.from_bytes(exe[0x3C:0x40], "little")
        expect(exe[:2] == b"MZ" and exe[pe:pe + 4] == b"PE\0\0", "vintalume.exe is no PE file")
        expect(int.from_bytes(exe[pe + 4:pe + 6], "little") == 0x14C, "vintalume.exe is not 32-bit x86")
        expect(int.from_bytes(exe[pe + 24 + 68:pe + 24 + 70], "little") == 2,
               "vintalume.exe is not a GUI program")
        text = readme.decode("ascii")
        expect(text.count("\n") > 3 and text.count("\n") == text.count("\r\n"),
               "README.txt does not end its lines as Windows does")
        expect(("Vintalume %s" % self.version) in text and "vintalume.exe" in text,
               "README.txt names neither the version nor the program")

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


# The checks of a Debian package's file, run on each; what only the amd64 package (the machine's
# own), the build folder and the zip get; what only the arm64 package gets.
FILE_CASES = ["case_lintian_reports_no_errors", "case_control_fields",
              "case_depends_names_every_linked_library", "case_the_shipped_program_is_hardened",
              "case_holds_exactly_the_installed_files", "case_desktop_entry_and_metainfo_validate",
              "case_versions_and_screenshot_agree",
              "case_icons_are_drawn_for_each_size_in_full_colour"]
MACHINE_CASES = ["case_cmake_install_honours_prefix_and_destdir",
                 "case_apt_install_run_from_the_desktop_entry_and_remove",
                 "case_zip_holds_the_exe_and_a_readme"]
EMULATED_CASES = ["case_unpacked_program_runs_under_qemu_to_an_exact_first_picture"]


def main():
    if len(sys.argv) != 9:
        print(__doc__)
        return 2
    deb, zip_path, package_build, windows_exe, res_dir, artifacts, arm_deb, arm_build = sys.argv[1:9]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    tally = Tally()
    listed = FILE_CASES + MACHINE_CASES + EMULATED_CASES
    if sorted(listed) != sorted(case_names(Cases)):
        print("FAIL setup: the groups list %s, the cases are %s" % (sorted(listed),
                                                                    sorted(case_names(Cases))))
        return 1
    runs = [(deb, package_build, "amd64", FILE_CASES + MACHINE_CASES),
            (arm_deb, arm_build, "arm64", FILE_CASES + EMULATED_CASES)]
    for deb, build, arch, names in runs:
        try:
            cases = Cases(deb, zip_path, build, windows_exe, res_dir,
                          os.path.join(artifacts, arch), arch)
        except (Failure, OSError) as e:
            print("FAIL setting up %s: %s" % (arch, e))
            tally.failed += 1
            continue
        os.makedirs(cases.artifacts)
        try:
            for name in names:
                tally.run(cases, name, group=arch)
        finally:
            cases.close()
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
