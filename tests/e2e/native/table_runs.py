"""Running a table of cases on both builds of the program: each row on the release build and on
the build with AddressSanitizer and UndefinedBehaviorSanitizer, each run on an X server of its
own. Every row and build is run, its outcome printed, and the case fails naming the runs that
failed."""
import os
import subprocess

from tests.e2e.common import reference, watching, xwin
from tests.e2e.common.cases import Failure, expect
from tests.e2e.common.native_session import NativeSession
from tests.e2e.common.waiting import poll, stop, wait_exit
from tests.e2e.native.display_faults import ASAN_ENV

CLIENT = (304, 711)  # 320 x 750 less the platform's own frame metrics
WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 20


class TableRuns:
    def __init__(self, binary, asan_binary, res_dir, artifacts):
        self.builds = [("release", binary, {}), ("sanitised", asan_binary, ASAN_ENV)]
        self.assets = reference.load_assets(res_dir)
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

    def table(self, rows, run_row):
        """Runs run_row(build, session_name, *row) for each row (its first value a label) on
        each build; prints each outcome; fails with the runs that failed."""
        failed, total = [], 0
        for row in rows:
            for build in self.builds:
                total += 1
                label = "%s, %s" % (row[0], build[0])
                try:
                    expect(build[1] and os.path.exists(build[1]), "no build at %s" % build[1])
                    run_row(build, *row)
                    print("  ok    %s" % label, flush=True)
                except (Failure, xwin.XError) as e:
                    failed.append("%s: %s" % (label, e))
                    print("  FAIL  %s: %s" % (label, e), flush=True)
        expect(not failed, "%d of %d runs failed: %s" % (len(failed), total, " | ".join(failed)))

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
        env = dict(build[2])
        env.update(extra_env or {})
        proc = session.start(build[1], (), env, name=name)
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
        except Failure:
            stop(proc)
            raise
        return proc, wid

    def watch(self, session, wid, size, tag, shoot=None):
        return watching.watch(wid, session.env, self.states(size), tag, self.save, shoot=shoot)

    @staticmethod
    def close(session, proc, wid, name, allowed=()):
        """Alt+F4 ends the program with 0, and nothing is said on stderr (a sanitiser's report,
        say) but lines containing one of `allowed`."""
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
