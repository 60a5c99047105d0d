"""The native program on X displays with limits of their own, each a table of cases run on both
builds: a server without MIT-SHM and one reached over TCP with a round trip of 30 ms (through a
delaying proxy of the test's own), at the desktop's factors of 1 and 2; screens of 8 bits
(PseudoColor, a colour map), 15 and 16 bits; and who may read the shared memory it shows from."""
import subprocess
import time

import numpy as np

from tests.e2e.common import blocks, reference, xwin
from tests.e2e.common.cases import Failure, expect
from tests.e2e.common.waiting import poll
from tests.e2e.native import table_runs
from tests.e2e.native.delaying_proxy import DelayingProxy
from tests.e2e.native.table_runs import CLIENT, WINDOW_TIMEOUT

SCREEN = "2560x1600x24"  # room for the window at 2 x
ROUND_TRIP = 0.030
STEPS_PER_SECOND = 10
SLOWEST = 9.5  # steps a second the count may show, with a tick's uncertainty at each end
COUNT_SECONDS = 4.0
DPI = {1: "Xft.dpi:\t96\n", 2: "Xft.dpi:\t192\n"}
SHM_MISSING = 'extension "MIT-SHM" missing'

# (case, the X server's options, the factor, how the program reaches the server)
SERVERS = [
    ("no MIT-SHM at 2 x", ["-extension", "MIT-SHM"], 2, "local"),
    ("no MIT-SHM at 1 x", ["-extension", "MIT-SHM"], 1, "local"),
    ("TCP at a 30 ms round trip, 2 x", ["-listen", "tcp", "-ac"], 2, "tcp"),
    ("TCP at a 30 ms round trip, 1 x", ["-listen", "tcp", "-ac"], 1, "tcp"),
]

# (case, the screen's depth, the bits a channel keeps: red, green, blue; the kind of visual SDL
# is told to take, where not its own choice: on Xvfb's 8-bit screen that is DirectColor of 3, 3
# and 2 bits, and a PseudoColor window's colour map holds the program's colours exactly)
DEPTHS = [
    ("8 bits", 8, (3, 3, 2), None),
    ("8 bits, PseudoColor", 8, (8, 8, 8), "PseudoColor"),
    ("15 bits", 15, (5, 5, 5), None),
    ("16 bits", 16, (5, 6, 5), None),
]

# (case, the factor)
SEGMENTS = [("shown at 1 x", 1), ("shown at 2 x", 2)]


class DisplayLimits(table_runs.TableRuns):
    def shooter(self, session, wid, n):
        """Screenshots of the window at one pixel a block, checked to be whole blocks."""
        def shoot():
            shot = xwin.capture(wid, session.env)
            if n > 1:
                expect(blocks.uneven_blocks(shot, n) == 0, "not whole %d x %d blocks" % (n, n))
                shot = blocks.shrunk(shot, n)
            return shot
        return shoot

    def steps_per_second(self, shoot, states):
        """The most steps a second two screenshots COUNT_SECONDS apart allow."""
        def shot():
            start = time.monotonic()
            picture = shoot()
            found = states.match(picture)
            if not found:
                path = self.save(picture, "steps-shot.png")
                raise Failure("a screenshot equals none of the states (%s)" % path)
            return found[0], start, time.monotonic()
        first = shot()
        time.sleep(COUNT_SECONDS)
        last = shot()
        return (reference.steps_between(first[0], last[0]) + 1) / (last[1] - first[2])

    def case_shared_memory_refused(self):
        """A server without MIT-SHM, and one reached over TCP (which refuses the program's own
        shared memory) at a 30 ms round trip: the pictures are exact in whole blocks, ten steps
        a second, and the refusal is not asked again on every present (Xlib's complaint of a
        missing extension at most once)."""
        self.table(SERVERS, self.server_row)

    def server_row(self, build, label, options, n, reach):
        session = self.session("server", screen=SCREEN, xvfb_args=options)
        name = "server"
        proxy = None
        try:
            session.set_resources(DPI[n])
            extra = {}
            if reach == "tcp":
                proxy = DelayingProxy(6000 + int(session.display[1:]), ROUND_TRIP / 2)
                extra["DISPLAY"] = proxy.display
            proc, wid = self.start(session, build, name, extra)
            shoot = self.shooter(session, wid, n)
            self.watch(session, wid, CLIENT, "server-%s-%d-%s" % (reach, n, build[0]),
                       shoot=shoot)
            rate = self.steps_per_second(shoot, self.states(CLIENT))
            complaints = session.stderr_of(name).count(SHM_MISSING)
            expect(rate >= SLOWEST, "%.1f steps a second, not %d" % (rate, STEPS_PER_SECOND))
            expect(complaints <= 1, "Xlib said %d times that MIT-SHM is missing" % complaints)
            self.close(session, proc, wid, name, allowed=(SHM_MISSING,))
            print("  %s: %.1f steps a second at the most" % (build[0], rate))
        finally:
            if proxy is not None:
                proxy.close()
            session.close()

    def case_screen_depths(self):
        """Screens of 8 bits (a colour map), 15 and 16 bits: every screenshot is a composed
        state to the bits the screen keeps, moving on; never a window of one colour."""
        self.table(DEPTHS, self.depth_row)

    def depth_row(self, build, label, depth, bits, visual):
        session = self.session("depth", screen="1280x1024x%d" % depth)
        name = "depth"
        try:
            extra = {}
            if visual:
                extra["SDL_VIDEO_X11_WINDOW_VISUALID"] = visual_id(session.env, visual, depth)
            proc, wid = self.start(session, build, name, extra)
            # The screen keeps `bits` of each channel: a pixel may be off by up to a step of
            # them, where another state differs by far more in thousands of pixels.
            tolerance = np.array([256 // (1 << b) + 4 for b in bits], np.int16)
            pictures = self.pictures(CLIENT)

            def state_of(shot):
                if shot.shape[:2] != CLIENT[::-1]:
                    return None
                shot16 = shot.astype(np.int16)
                for n, picture in enumerate(pictures):
                    if not (np.abs(picture.astype(np.int16) - shot16) > tolerance).any():
                        return n
                return None
            # The first pictures are drawn over white and black: the first composed one is
            # waited for.
            first = poll(lambda: state_of(xwin.capture(wid, session.env)) is not None,
                         WINDOW_TIMEOUT)
            seen = []
            for i in range(6):
                shot = xwin.capture(wid, session.env)
                found = state_of(shot) if first else None
                if found is None:
                    path = self.save(shot, "depth-%d-%s-shot%d.png" % (depth, build[0], i))
                    colours = len(np.unique(shot.reshape(-1, 3), axis=0))
                    raise Failure("screenshot %d (%d colours) is no composed state to %s bits "
                                  "(%s)" % (i, colours, "/".join(map(str, bits)), path))
                seen.append(found)
                time.sleep(0.35)
            expect(len(set(seen)) > 1, "every screenshot shows state %d" % seen[0])
            self.close(session, proc, wid, name)
            print("  %s: states %s" % (build[0], seen))
        finally:
            session.close()

    def pictures(self, size):
        if not hasattr(self, "_pictures"):
            states = self.states(size)
            self._pictures = [states.picture(n) for n in range(reference.STATES)]
        return self._pictures

    def case_shared_segments_private(self):
        """The shared memory the window is shown from (the window surface at 1 x, the pixmap
        the server enlarges at 2 x) can be read and written by the program's user alone."""
        self.table(SEGMENTS, self.segments_row)

    def segments_row(self, build, label, n):
        def check(session, proc, wid):
            poll(lambda: segments_of(proc.pid), 5)
            found = segments_of(proc.pid)
            expect(found, "the program has no shared segment")
            open_to_others = [(shmid, mode) for shmid, mode in found if mode & 0o077]
            expect(not open_to_others, "segments open to other users: %s" % ", ".join(
                "%d (mode %03o)" % s for s in open_to_others))
        self.one_run("segments", build, check,
                     prepare=lambda session: session.set_resources(DPI[n]), screen=SCREEN)


def visual_id(env, kind, depth):
    """The id of the screen's first visual of that class and depth, from xdpyinfo."""
    out = subprocess.run(["xdpyinfo"], env=env, capture_output=True, text=True).stdout
    for block in out.split("visual:")[1:]:
        fields = dict(line.strip().split(":", 1) for line in block.splitlines() if ":" in line)
        if fields.get("class", "").strip() == kind and fields.get("depth", "").split()[:1] == [
                str(depth)]:
            return fields["visual id"].strip()
    raise Failure("the screen has no %s visual of depth %d" % (kind, depth))


def segments_of(pid):
    """(id, mode) of each System V shared segment the process created."""
    found = []
    with open("/proc/sysvipc/shm") as f:
        next(f)
        for line in f:
            fields = line.split()
            if int(fields[4]) == pid:
                found.append((int(fields[1]), int(fields[2], 8) & 0o777))
    return found


CASES = ["case_shared_memory_refused", "case_screen_depths", "case_shared_segments_private"]


def run(tally, binary, asan_binary, res_dir, artifacts, only=None):
    cases = DisplayLimits(binary, asan_binary, res_dir, artifacts)
    for name in CASES:
        if only is None or any(o in name or o in "display_limits" for o in only):
            tally.run(cases, name, "display limits")
