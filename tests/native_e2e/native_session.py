"""An X display for the native program: Xvfb, and openbox when a case needs a window manager
(Xvfb alone cannot minimise or maximise). Nothing of the user's own desktop is used."""
import os
import signal
import subprocess
import tempfile
import time

from wine_session import _start_xvfb as start_xvfb  # the same Xvfb as the Windows tests use


class SessionError(Exception):
    pass


def _end(proc, timeout=10):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


class NativeSession:
    """One Xvfb for a run of cases; openbox started and stopped on request."""

    def __init__(self, work_dir, display=None):
        self.work_dir = work_dir
        os.makedirs(work_dir, exist_ok=True)
        self.log = open(os.path.join(work_dir, "session.log"), "ab")
        self.xvfb = None
        if display is None:
            self.xvfb, display = start_xvfb(self.log)
        self.display = display
        self.wm = None
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("SDL_") and k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        self.env["DISPLAY"] = display
        # A private runtime folder: no sound server or other desktop service of the user's.
        self.runtime = tempfile.mkdtemp(prefix="vl-native-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime

    def start_wm(self):
        if self.wm is not None:
            return
        # A window manager that has just been stopped may still hold the screen
        # for a moment, and a new openbox then gives up: try again, taking over.
        for attempt in range(3):
            self.wm = subprocess.Popen(["openbox", "--sm-disable", "--replace"], env=self.env,
                                       stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
            # openbox owns the WM_S0 selection once it manages the screen.
            end = time.monotonic() + 20
            while time.monotonic() < end:
                r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
                if "window id" in r.stdout:
                    return
                if self.wm.poll() is not None:
                    break
                time.sleep(0.1)
            _end(self.wm)
            self.wm = None
            time.sleep(0.5)
        raise SessionError("openbox did not start")

    def stop_wm(self):
        _end(self.wm)
        self.wm = None
        subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                       capture_output=True)

    def start(self, binary, args=(), extra_env=None, name="vintalume"):
        """Starts the native program; returns the process (the program itself)."""
        env = dict(self.env)
        env.update(extra_env or {})
        out = open(os.path.join(self.work_dir, name + ".stdout"), "ab")
        err = open(os.path.join(self.work_dir, name + ".stderr"), "wb")
        return subprocess.Popen([binary] + list(args), env=env, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, start_new_session=True)

    def stderr_of(self, name="vintalume"):
        with open(os.path.join(self.work_dir, name + ".stderr"), "rb") as f:
            return f.read().decode(errors="replace")

    def close(self):
        self.stop_wm()
        _end(self.xvfb)
        self.xvfb = None
        self.log.close()
        subprocess.run(["rm", "-rf", self.runtime])
