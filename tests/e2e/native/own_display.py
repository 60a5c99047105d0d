"""One run of a build of the program on an X server of the run's own (the server's options, the
screen, what another client set before the start being the case's): started, checked while it
runs, ended by Alt+F4 with exit code 0 and nothing on stderr (a sanitiser's report, say)."""
import os
import re
import subprocess

from harness import reference, watching, xwin
from harness.cases import Failure, expect
from harness.native_session import NativeSession
from harness.waiting import poll, stop, wait_exit

WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 20


def row_ids(rows):
    """pytest's ids for a table's rows, from each row's first value, a label."""
    return [re.sub(r"[^A-Za-z0-9]+", "_", row[0]).strip("_") for row in rows]


def is_sanitised(build):
    return bool(build[1])


def label(build):
    return "asan" if is_sanitised(build) else "native"


class OwnDisplays:
    def __init__(self, assets, artifacts):
        self.assets = assets
        self.artifacts = artifacts
        self._states = {}
        self.runs = 0

    def states(self, size):
        if size not in self._states:
            self._states[size] = reference.States(self.assets, *size)
        return self._states[size]

    def save(self, shot, name):
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def session(self, tag, **options):
        self.runs += 1
        return NativeSession(os.path.join(self.artifacts, "%s-%d" % (tag, self.runs)), **options)

    def one_run(self, tag, build, check, prepare=None, extra_env=None, **options):
        """One run of the program on an X server of its own: prepare(session) before the start,
        check(session, proc, wid) while it runs (what it returns: parts of stderr lines it
        allows), then Alt+F4 and a clean exit."""
        session = self.session(tag, **options)
        proc = None
        try:
            if prepare is not None:
                prepare(session)
            proc, wid = self.start(session, build, tag, extra_env)
            allowed = check(session, proc, wid) or ()
            self.close(session, proc, wid, tag, allowed)
        finally:
            if proc is not None:
                stop(proc)
            session.close()

    def start(self, session, build, name, extra_env=None):
        """The program started on the session, once its window shows a picture: (proc, wid)."""
        env = dict(build[1])
        env.update(extra_env or {})
        proc = session.start(build[0], (), env, name=name)
        try:
            # By its process: another instance's window may be up already.
            def window():
                expect(proc.poll() is None, "the program ended early with exit code %s; it said "
                       "%r" % (proc.returncode, session.stderr_of(name).strip()[-300:]))
                return [w for w in xwin.windows_of_process(proc.pid, session.env)
                        if xwin.window_title(w, session.env) == watching.CAPTION]
            found = poll(window, WINDOW_TIMEOUT)
            expect(found, "no window captioned %r within %d s" % (watching.CAPTION,
                                                                 WINDOW_TIMEOUT))
            wid = found[0]
            expect(watching.wait_drawn(wid, session.env, WINDOW_TIMEOUT),
                   "the window shows nothing but black")
        except (Failure, xwin.XError):
            stop(proc)
            raise
        return proc, wid

    def watch(self, session, wid, size, tag, shoot=None):
        return watching.watch(wid, session.env, self.states(size), tag, self.save, shoot=shoot)

    @staticmethod
    def close(session, proc, wid, name, allowed=()):
        """Alt+F4 ends the program with 0, and nothing is said on stderr but lines containing
        one of `allowed`."""
        try:
            expect(proc.poll() is None, "the program ended early with exit code %s"
                   % proc.returncode)
            xwin.press(wid, ["alt+F4"], session.env)
            code = wait_exit(proc, EXIT_TIMEOUT)
            said = [line for line in session.stderr_of(name).strip().splitlines()
                    if not any(a in line for a in allowed)]
            expect(code == 0, "exit code %s after Alt+F4, not 0; it said %r"
                   % (code, said[-5:]))
            expect(not said, "it said %r" % said[:5])
        finally:
            stop(proc)


def set_property(env, target, name, values):
    """Sets a 32-bit CARDINAL property (as any client may) on a window or on "root"."""
    where = ["-root"] if target == "root" else ["-id", str(target)]
    r = subprocess.run(["xprop"] + where + ["-f", name, "32c", "-set", name, values], env=env,
                       capture_output=True, text=True, timeout=20)
    expect(r.returncode == 0, "xprop could not set %s: %s" % (name, r.stderr.strip()))


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no VmRSS for process %d" % pid)
