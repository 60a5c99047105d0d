#!/usr/bin/python3
"""The test runners as a developer starts them: as a user who is not root, inside a desktop
session of that user's (a live X display, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, a PulseAudio server
playing into a sink that is listened to). The desktop here is a stand-in that watches itself:
an Xvfb that logs every client, a Wayland socket that counts every connection, and the sound
server's monitor recorded. The runners must pass, and the desktop must have seen nothing of
them: no client on its display, none on its Wayland socket, no sound on its server.

Usage, from the repository's root:
  python3 -m tests.desktop.run_in_desktop USER WORK_DIR -- COMMAND ... [-- COMMAND ...]
USER runs the commands (as root: through runuser; as that user already: directly). Prints one
line per command and per check, closes with 'N passed, N failed'; exits non-zero on a failure.
"""
import os
import pwd
import shutil
import socket
import subprocess
import sys
import threading
import time

import numpy as np

from harness.cases import Failure, Tally, expect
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
        self.heard = os.path.join(work_dir, "heard.raw")
        self.pulse.record(self.heard)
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
            return [l.strip() for l in f if " connected from " in l]

    def close(self):
        self.pulse.close()
        self.wayland.close()
        end(self.xvfb)
        self.log.close()


def main():
    args = sys.argv[1:]
    if len(args) < 4 or args[2] != "--":
        print(__doc__)
        return 2
    user, work_dir = args[0], os.path.abspath(args[1])
    commands, current = [], []
    for a in args[3:]:
        if a == "--":
            commands.append(current)
            current = []
        else:
            current.append(a)
    commands.append(current)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    tally = Tally()
    desktop = Desktop(work_dir, user)
    as_user = [] if pwd.getpwuid(os.geteuid()).pw_name == user else ["runuser", "-u", user, "--"]

    class Runs:
        pass

    runs = Runs()
    try:
        # Before any runner: what the desktop saw of its own setting up.
        own_clients = len(desktop.x_clients())
        print("desktop: DISPLAY=%s, WAYLAND_DISPLAY=wayland-0, XDG_RUNTIME_DIR=%s, PulseAudio "
              "at %s; runners as %s" % (desktop.display, desktop.runtime, desktop.pulse.socket,
                                        user), flush=True)
        for i, command in enumerate(commands):
            def run(command=command):
                started = time.monotonic()
                r = subprocess.run(as_user + command, env=desktop.env(), stdin=subprocess.DEVNULL)
                expect(r.returncode == 0, "%s exited with %d" % (" ".join(command), r.returncode))
                print("  %s: %.0f s" % (" ".join(command[:4]), time.monotonic() - started))
            setattr(runs, "case_runner_%d" % (i + 1), run)
            tally.run(runs, "case_runner_%d" % (i + 1))

        def display_untouched():
            clients = desktop.x_clients()[own_clients:]
            expect(not clients, "%d clients on the desktop's display: %s"
                   % (len(clients), clients[:3]))

        def wayland_untouched():
            expect(desktop.wayland.connections == 0, "%d connections to the desktop's Wayland "
                   "socket" % desktop.wayland.connections)

        def sound_server_untouched():
            with open(desktop.heard, "rb") as f:
                heard = np.frombuffer(f.read(), np.uint8)
            expect(len(heard) > 0, "nothing recorded from the desktop's sound server")
            loud = int(np.sum(heard != 128))
            expect(loud == 0, "%d of %d samples on the desktop's sound server were not silence"
                   % (loud, len(heard)))
            print("  %.0f s of the desktop's sound, all silence" % (len(heard) / 22050))

        runs.case_display_untouched = display_untouched
        runs.case_wayland_untouched = wayland_untouched
        runs.case_sound_server_untouched = sound_server_untouched
        for name in ("case_display_untouched", "case_wayland_untouched",
                     "case_sound_server_untouched"):
            tally.run(runs, name)
    finally:
        desktop.close()
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
