"""An X display for the native program: Xvfb, and openbox when a case needs a window manager
(Xvfb alone cannot minimise or maximise). Nothing of the user's own desktop is used."""
import os
import subprocess
import tempfile
import time

from .program_command import command
from .pulse_session import quiet_sound_env
from .xsession import SessionError, end, start_xvfb


class NativeSession:
    """One Xvfb for a run of cases; openbox started and stopped on request."""

    def __init__(self, work_dir, display=None, screen="1280x1024x24", xvfb_args=()):
        self.work_dir = work_dir
        os.makedirs(work_dir, exist_ok=True)
        self.log = open(os.path.join(work_dir, "session.log"), "ab")
        self.xvfb = None
        if display is None:
            # No reset when the last client leaves: the X resources set between two runs of
            # the program would go with it.
            self.xvfb, display = start_xvfb(self.log, screen, ["-noreset"] + list(xvfb_args))
        self.display = display
        self.wm = None
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("SDL_", "PULSE_", "PIPEWIRE_", "DBUS_"))
                    and k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        self.env["DISPLAY"] = display
        # A private runtime folder: no sound server or other desktop service of the user's.
        self.runtime = tempfile.mkdtemp(prefix="vl-native-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env.update(quiet_sound_env(self.runtime))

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
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
                if "window id" in r.stdout:
                    return
                if self.wm.poll() is not None:
                    break
                time.sleep(0.1)
            end(self.wm)
            self.wm = None
            time.sleep(0.5)
        raise SessionError("openbox did not start")

    def set_resources(self, text):
        """Loads the X resources (xrdb, as a desktop session does at login); "" removes them."""
        argv = ["xrdb", "-nocpp", "-load", "-"] if text else ["xrdb", "-remove"]
        r = subprocess.run(argv, input=text.encode(), env=self.env, capture_output=True,
                           timeout=20)
        if r.returncode != 0:
            raise SessionError("xrdb failed: %s" % r.stderr.decode(errors="replace").strip())

    def stop_wm(self):
        end(self.wm)
        self.wm = None
        subprocess.run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                       capture_output=True)

    def start(self, binary, args=(), extra_env=None, name="vintalume", preexec_fn=None):
        """Starts the native program (preexec_fn runs in the child first: a limit, say); returns
        the process (the program itself, or qemu-user running a build for another processor)."""
        env = dict(self.env)
        env.update(extra_env or {})
        out = open(os.path.join(self.work_dir, name + ".stdout"), "ab")
        err = open(os.path.join(self.work_dir, name + ".stderr"), "wb")
        return subprocess.Popen(command(binary) + list(args), env=env, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, start_new_session=True,
                                preexec_fn=preexec_fn)

    def stderr_of(self, name="vintalume"):
        with open(os.path.join(self.work_dir, name + ".stderr"), "rb") as f:
            return f.read().decode(errors="replace")

    def close(self):
        self.stop_wm()
        end(self.xvfb)
        self.xvfb = None
        self.log.close()
        subprocess.run(["rm", "-rf", self.runtime])
