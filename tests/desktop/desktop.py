"""A developer's desktop session, as a stand-in that watches itself: a live X display, a
WAYLAND_DISPLAY, an XDG_RUNTIME_DIR and a PulseAudio server playing into a sink that is listened
to, all of one user's. Its Xvfb logs every client, its Wayland socket counts every connection,
and its sound server's monitor is recorded, so that a case can tell what reached it."""
import os
import pwd
import socket
import subprocess
import threading

import numpy as np

from harness.pulse_session import PulseServer
from harness.xsession import end

# What a desktop session carries into a terminal that the runners must not follow.
DESKTOP_KEYS = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER")


class WaylandListener:
    """A Wayland socket nobody should connect to: counts those who do."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(16)
        self.connections = 0
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            conn.close()

    def close(self):
        self.closed = True
        self.sock.close()


class Desktop:
    def __init__(self, work_dir, user):
        self.work_dir = work_dir
        self.user = pwd.getpwnam(user)
        self.runtime = os.path.join(work_dir, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.log = open(os.path.join(work_dir, "desktop.log"), "ab")
        self.audit = os.path.join(work_dir, "xvfb-audit.log")
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-audit", "4", "-screen",
                                      "0", "1280x1024x24", "-nolisten", "tcp"], pass_fds=(wfd,),
                                     stdout=self.log, stderr=open(self.audit, "wb"),
                                     start_new_session=True)
        os.close(wfd)
        with os.fdopen(rfd, "rb") as r:
            self.display = ":" + r.readline().decode().strip()
        self.wayland = WaylandListener(os.path.join(self.runtime, "wayland-0"))
        # The developer's sound server, where a client of the session finds it by default.
        os.makedirs(os.path.join(self.runtime, "pulse"), mode=0o700)
        os.makedirs(os.path.join(work_dir, "pulse"))
        self.pulse = PulseServer(os.path.join(work_dir, "pulse"),
                                 socket=os.path.join(self.runtime, "pulse", "native"))
        self.heard_path = os.path.join(work_dir, "heard.raw")
        self.pulse.record(self.heard_path)
        for path, _, files in os.walk(work_dir):
            for name in [path] + [os.path.join(path, f) for f in files]:
                os.chown(name, self.user.pw_uid, self.user.pw_gid)

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in DESKTOP_KEYS}
        env.update(HOME=self.user.pw_dir, USER=self.user.pw_name, LOGNAME=self.user.pw_name,
                   DISPLAY=self.display, WAYLAND_DISPLAY="wayland-0",
                   XDG_RUNTIME_DIR=self.runtime, XDG_SESSION_TYPE="x11")
        return env

    def x_clients(self):
        with open(self.audit, errors="replace") as f:
            return [line.strip() for line in f if " connected from " in line]

    def heard(self):
        """The samples its sound server has played so far (8-bit, 22,050 a second)."""
        with open(self.heard_path, "rb") as f:
            return np.frombuffer(f.read(), np.uint8)

    def run_as_user(self, command):
        """Runs a command as the desktop's user, in its session; returns the exit code."""
        as_user = ([] if pwd.getpwuid(os.geteuid()).pw_name == self.user.pw_name
                   else ["runuser", "-u", self.user.pw_name, "--"])
        return subprocess.run(as_user + command, env=self.env(),
                              stdin=subprocess.DEVNULL).returncode

    def close(self):
        self.pulse.close()
        self.wayland.close()
        end(self.xvfb)
        self.log.close()
