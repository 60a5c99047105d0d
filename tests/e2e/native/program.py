"""The native program on a display of the test run's (Xvfb, with or without openbox; a headless
sway): starting it, its main window, its exit, its client under a window manager's frame."""
import os

from harness import reference, watching, xwin
from harness.cases import expect
from harness.sizes import OUTER
from harness.waiting import poll, wait_exit

WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 20


class NativeProgram:
    """The program built in `build`, run on `session` (a NativeSession or a WaylandSession);
    each run's output goes to files of its own in the session's folder."""

    def __init__(self, session, build, res_dir, assets, artifacts):
        self.session = session
        self.binary = os.path.join(build, "vintalume")
        self.build = build
        self.res_dir = res_dir
        self.assets = assets
        self.artifacts = artifacts
        self.runs = 0

    @property
    def env(self):
        return self.session.env

    def save(self, shot, name):
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def test_build(self, name):
        """A test build of the native preset, by its target's name."""
        binary = os.path.join(self.build, "tests", "e2e", "native", name)
        expect(os.path.exists(binary), "no test build at %s" % binary)
        return binary

    @property
    def name(self):
        return "vintalume-%d" % self.runs

    def start(self, args=(), extra_env=None, binary=None):
        self.runs += 1
        return self.session.start(binary or self.binary, args, extra_env, name=self.name)

    def start_on_wayland(self, extra_env=None):
        self.runs += 1
        env = {"SDL_VIDEODRIVER": "wayland"}
        env.update(extra_env or {})
        return self.session.start(self.binary, env, name=self.name)

    def stderr(self):
        return self.session.stderr_of(self.name)

    def main_window(self, proc):
        return watching.wait_main_window(proc, self.env, WINDOW_TIMEOUT, self.stderr)

    def watch(self, wid, states, tag, **kwargs):
        return watching.watch(wid, self.env, states, tag, self.save, **kwargs)

    def press(self, wid, keys):
        xwin.press(wid, keys, self.env)

    def expect_exit_0(self, proc, how):
        code = wait_exit(proc, EXIT_TIMEOUT)
        expect(code is not None, "still running %d s after %s" % (EXIT_TIMEOUT, how))
        expect(code == 0, "exit code %d after %s, not 0" % (code, how))

    def framed_client(self, wid):
        """The client size the window must have under the window manager: the outer size the
        program asks for less the frame the window manager says it draws."""
        extents = poll(lambda: xwin.frame_extents(wid, self.env), 10)
        expect(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        want = (OUTER[0] - left - right, OUTER[1] - top - bottom)
        poll(lambda: watching.client_size(wid, self.env) == want, 10)
        return want

    def framed_and_watched(self, proc, tag):
        """The main window under the window manager, at the framed client and showing composed
        pictures, moving on: (window, client size, the states of that size)."""
        wid = self.main_window(proc)
        client = self.framed_client(wid)
        states = reference.States(self.assets, *client)
        self.watch(wid, states, tag)
        return wid, client, states
