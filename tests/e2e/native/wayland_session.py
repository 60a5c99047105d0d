"""A Wayland compositor for the native program: sway's headless back end with the pixman
renderer (no GPU, no seat, no Xwayland), run as an unprivileged user as a desktop session
would be, with a runtime folder of its own. grim takes its screenshots; swaymsg tells where
windows are."""
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

import numpy as np


class SessionError(Exception):
    pass


class WaylandSession:
    def __init__(self, work_dir, scales=(1,)):
        """One headless output for each scale, side by side, HEADLESS-1 first, each 1280 x 1024
        of layout: an output at scale n has n times the device pixels."""
        self.work_dir = work_dir
        self.scales = scales
        os.makedirs(work_dir, exist_ok=True)
        # As root, the compositor and the program run as nobody: sway is meant for a user's
        # session, and a program that works only as root would prove little.
        self.user = "nobody" if os.getuid() == 0 else None
        self.runtime = tempfile.mkdtemp(prefix="vl-wayland-")
        if self.user:
            os.chown(self.runtime, pwd.getpwnam(self.user).pw_uid, -1)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            for i, scale in enumerate(scales):
                f.write("output HEADLESS-%d resolution %dx%d position %d 0 scale %d\n"
                        % (i + 1, 1280 * scale, 1024 * scale, 1280 * i, scale))
        self.base_env = {"PATH": "/usr/bin:/bin", "HOME": self.runtime,
                         "XDG_RUNTIME_DIR": self.runtime}
        log = open(os.path.join(work_dir, "sway.log"), "ab")
        env = dict(self.base_env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_HEADLESS_OUTPUTS=str(len(scales)))
        self.sway = subprocess.Popen(self._as_user(["sway", "-c", config], env), stdout=log,
                                     stderr=log, stdin=subprocess.DEVNULL, start_new_session=True)
        end = time.monotonic() + 20
        while time.monotonic() < end:
            sockets = [n for n in os.listdir(self.runtime)
                       if n.startswith("wayland-") and not n.endswith(".lock")]
            if sockets and self._sway_answers():
                self.display = sockets[0]
                self.env = dict(self.base_env, WAYLAND_DISPLAY=self.display)
                return
            if self.sway.poll() is not None:
                break
            time.sleep(0.1)
        self.close()
        raise SessionError("sway did not start (see %s)" % os.path.join(work_dir, "sway.log"))

    def _as_user(self, argv, env):
        pre = ["env", "-i"] + ["%s=%s" % kv for kv in env.items()]
        if self.user:
            return ["runuser", "-u", self.user, "--"] + pre + argv
        return pre + argv

    def _sway_answers(self):
        socks = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        if not socks:
            return False
        self.ipc = os.path.join(self.runtime, socks[0])
        r = self.run(["swaymsg", "-s", self.ipc, "-t", "get_version"], self.base_env)
        return r.returncode == 0

    def run(self, argv, env=None, timeout=20):
        return subprocess.run(self._as_user(argv, env or self.env), capture_output=True,
                              timeout=timeout)

    def start(self, binary, extra_env=None, name="vintalume"):
        """Starts a copy of the program that the compositor's user can run (the build folder may
        be closed to it); returns the process."""
        copy = os.path.join(self.runtime, os.path.basename(binary))
        if not os.path.exists(copy):
            shutil.copy(binary, copy)
            if self.user:
                os.chown(copy, pwd.getpwnam(self.user).pw_uid, -1)
        err = open(os.path.join(self.work_dir, name + ".stderr"), "wb")
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen(self._as_user([copy], env), stdout=subprocess.DEVNULL,
                                stderr=err, stdin=subprocess.DEVNULL, start_new_session=True)

    def stderr_of(self, name="vintalume"):
        with open(os.path.join(self.work_dir, name + ".stderr"), "rb") as f:
            return f.read().decode(errors="replace")

    def window_rect(self, title):
        """The content rectangle (x, y, w, h) on the output of the visible window with this
        title, or None."""
        r = self.run(["swaymsg", "-s", self.ipc, "-t", "get_tree", "-r"])
        if r.returncode != 0:
            return None
        def walk(node):
            if node.get("name") == title and node.get("visible"):
                rect, inner = node["rect"], node["window_rect"]
                return (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"],
                        inner["height"])
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(json.loads(r.stdout))

    def screenshot(self, output=None):
        """The whole layout, or one output (1, 2 ...) at its own scale, as a height x width x 3
        array."""
        path = os.path.join(self.runtime, "shot.ppm")
        which = ["-o", "HEADLESS-%d" % output] if output else []
        r = self.run(["grim", "-t", "ppm"] + which + [path])
        if r.returncode != 0:
            raise SessionError("grim failed: %r" % r.stderr)
        from PIL import Image
        return np.asarray(Image.open(path).convert("RGB"))

    def kill(self):
        """Kills the compositor outright, as a session that ends does."""
        os.killpg(self.sway.pid, signal.SIGKILL)
        self.sway.wait()

    def close(self):
        if self.sway.poll() is None:
            self.kill()
        shutil.rmtree(self.runtime, ignore_errors=True)
