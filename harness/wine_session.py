"""One X display and one Wine prefix, set up once for a whole run of Windows tests.

A new prefix takes ten seconds or more to start, so every program run of a test session shares
one, with its wineserver kept alive (-p) until the session ends. Nothing of the user's own Wine
set-up is read or changed: the prefix lives in a temporary folder and goes with the session.
"""
import os
import shutil
import signal
import subprocess
import tempfile

from .pulse_session import quiet_sound_env
from .xsession import SessionError, start_xvfb


class WineSession:
    def __init__(self, work_dir, screen="1280x1024x24"):
        self.work_dir = work_dir
        os.makedirs(work_dir, exist_ok=True)
        self.log = open(os.path.join(work_dir, "session.log"), "ab")
        self.xvfb, self.display = start_xvfb(self.log, screen)
        self.prefix = tempfile.mkdtemp(prefix="vl-wine-")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_"))
                    and k not in ("WINELOADER", "WINESERVER", "WINEDLLOVERRIDES", "WINEARCH",
                                  "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        # Nothing of the user's desktop session: a runtime folder of the prefix's own, and
        # sound kept off the user's sound server.
        self.runtime = os.path.join(self.prefix, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env.update(quiet_sound_env(self.runtime, alsa_card=True))
        # No offer to install Wine's .NET and HTML engines: nothing here uses them.
        self.env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.wineserver = None
        try:
            # In the foreground so that its pid is the one started here; persistent so that the
            # prefix stays warm between program runs.
            self.wineserver = subprocess.Popen(["wineserver", "-f", "-p"], env=self.env,
                                               stdout=self.log, stderr=self.log,
                                               start_new_session=True)
            r = subprocess.run(["wine", "wineboot", "-i"], env=self.env, stdout=self.log,
                               stderr=self.log, timeout=240)
            if r.returncode != 0:
                raise SessionError("wineboot failed with %d" % r.returncode)
            # Wine's sound through ALSA whatever sound servers the machine has: its PulseAudio
            # driver, taken where PulseAudio is installed, would pass ALSA by.
            code, _ = self.run(["reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Audio",
                                "/d", "alsa", "/f"])
            if code != 0:
                raise SessionError("the prefix's audio driver could not be set (%d)" % code)
        except BaseException:
            self.close()
            raise

    def start(self, exe, args=(), extra_env=None):
        """Starts a program; the returned process is the program itself (wine execs into it),
        or, for Wine's 'start /wait', one that ends with the program's exit code."""
        log = open(os.path.join(self.work_dir, os.path.basename(exe) + ".log"), "ab")
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen(["wine", exe] + list(args), env=env, stdout=log,
                                stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)

    def run(self, argv, timeout=60):
        """Runs a Windows tool to its end; returns its standard output as text."""
        r = subprocess.run(["wine"] + list(argv), env=self.env, capture_output=True,
                           timeout=timeout)
        return r.returncode, r.stdout.decode(errors="replace").replace("\r\n", "\n")

    def set_managed(self, managed):
        """Whether Wine leaves the window frame to a window manager (the default) or draws it."""
        key = r"HKCU\Software\Wine\X11 Driver"
        if managed:
            argv = ["reg", "delete", key, "/v", "Managed", "/f"]
        else:
            argv = ["reg", "add", key, "/v", "Managed", "/d", "N", "/f"]
        self.run(argv)

    def pids(self):
        """The processes that belong to this prefix (read from their environment), by pid."""
        found = {}
        marker = ("WINEPREFIX=" + self.prefix).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/comm" % entry) as f:
                    found[int(entry)] = f.read().strip()
            except OSError:
                continue
        return found

    def close(self):
        if self.wineserver is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=self.log, stderr=self.log,
                           timeout=60)
            try:
                self.wineserver.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.wineserver.pid, signal.SIGKILL)
                self.wineserver.wait()
            self.wineserver = None
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
            self.xvfb = None
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.log.close()

