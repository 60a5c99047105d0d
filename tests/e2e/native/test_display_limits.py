"""The native program on X displays with limits of their own, each case a table of rows run on
both builds, one X server a run: a server without MIT-SHM and one reached over TCP with a round
trip of 30 ms (through a delaying proxy of the test's own), at the desktop's factors of 1 and 2;
screens of 8 bits, 15 and 16 bits; and who may read the shared memory it shows from."""
import subprocess
import time

import numpy as np
import pytest

from harness import blocks, reference, xwin
from harness.cases import Failure, expect
from harness.sizes import NATIVE_CLIENT as CLIENT
from harness.waiting import poll, stop
from tests.e2e.native.delaying_proxy import DelayingProxy
from tests.e2e.native.own_display import WINDOW_TIMEOUT, OwnDisplays, label, row_ids

SCREEN = "2560x1600x24"  # room for the window at 2 x
ROUND_TRIP = 0.030
STEPS_PER_SECOND = 10
SLOWEST = 9.5  # steps a second the count may show, with a tick's uncertainty at each end
COUNT_SECONDS = 4.0
TORN_RETRY = 1.0  # seconds a screenshot that shows no state is taken again for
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


@pytest.fixture
def runs(assets, artifacts):
    return OwnDisplays(assets, artifacts)



def shooter(session, wid, n):
    """Screenshots of the window at one pixel a block, checked to be whole blocks."""
    def shoot():
        shot = xwin.capture(wid, session.env)
        if n > 1:
            expect(blocks.uneven_blocks(shot, n) == 0, "not whole %d x %d blocks" % (n, n))
            shot = blocks.shrunk(shot, n)
        return shot
    return shoot


def steps_per_second(runs, shoot, states):
    """The most steps a second two screenshots COUNT_SECONDS apart allow."""
    def shot():
        # Another client's screenshot may fall between two of a present's rectangles: one
        # that shows no state is taken again, for up to a second.
        until = time.monotonic() + TORN_RETRY
        while True:
            start = time.monotonic()
            picture = shoot()
            found = states.match(picture)
            if found:
                return found[0], start, time.monotonic()
            if time.monotonic() > until:
                path = runs.save(picture, "steps-shot.png")
                raise Failure("a screenshot equals none of the states (%s)" % path)
    first = shot()
    time.sleep(COUNT_SECONDS)
    last = shot()
    return (reference.steps_between(first[0], last[0]) + 1) / (last[1] - first[2])


@pytest.mark.parametrize("server, options, n, reach", SERVERS, ids=row_ids(SERVERS))
def test_shared_memory_refused(runs, build, server, options, n, reach):
    """A server without MIT-SHM, and one reached over TCP (which refuses the program's own
    shared memory) at a 30 ms round trip: the pictures are exact in whole blocks, ten steps a
    second, and the refusal is not asked again on every present (Xlib's complaint of a
    missing extension at most once)."""
    session = runs.session("server", screen=SCREEN, xvfb_args=options)
    proc = proxy = None
    try:
        session.set_resources(DPI[n])
        extra = {}
        if reach == "tcp":
            proxy = DelayingProxy(6000 + int(session.display[1:]), ROUND_TRIP / 2)
            extra["DISPLAY"] = proxy.display
        proc, wid = runs.start(session, build, "server", extra)
        shoot = shooter(session, wid, n)
        runs.watch(session, wid, CLIENT, "server-%s-%d-%s" % (reach, n, label(build)), shoot=shoot)
        rate = steps_per_second(runs, shoot, runs.states(CLIENT))
        complaints = session.stderr_of("server").count(SHM_MISSING)
        expect(rate >= SLOWEST, "%.1f steps a second, not %d" % (rate, STEPS_PER_SECOND))
        expect(complaints <= 1, "Xlib said %d times that MIT-SHM is missing" % complaints)
        runs.close(session, proc, wid, "server", allowed=(SHM_MISSING,))
        print("  %.1f steps a second at the most" % rate)
    finally:
        if proc is not None:
            stop(proc)
        if proxy is not None:
            proxy.close()
        session.close()


@pytest.mark.parametrize("screen, depth, bits, visual", DEPTHS, ids=row_ids(DEPTHS))
def test_screen_depths(runs, build, screen, depth, bits, visual):
    """Screens of 8 bits (SDL's own choice of visual, and a colour map), 15 and 16 bits:
    every screenshot is a composed state to the bits the screen keeps, moving on; never a
    window of one colour."""
    session = runs.session("depth", screen="1280x1024x%d" % depth)
    proc = None
    try:
        extra = {}
        if visual:
            extra["SDL_VIDEO_X11_WINDOW_VISUALID"] = visual_id(session.env, visual, depth)
        proc, wid = runs.start(session, build, "depth", extra)
        # The screen keeps `bits` of each channel: a pixel may be off by up to a step of them,
        # where another state differs by far more in thousands of pixels.
        tolerance = np.array([256 // (1 << b) + 4 for b in bits], np.int16)
        pictures = [runs.states(CLIENT).picture(n) for n in range(reference.STATES)]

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
            # As in steps_per_second: a screenshot between two rectangles is taken again.
            until = time.monotonic() + TORN_RETRY
            while True:
                shot = xwin.capture(wid, session.env)
                found = state_of(shot) if first else None
                if found is not None or time.monotonic() > until:
                    break
            if found is None:
                path = runs.save(shot, "depth-%d-%s-shot%d.png" % (depth, label(build), i))
                colours = len(np.unique(shot.reshape(-1, 3), axis=0))
                raise Failure("screenshot %d (%d colours) is no composed state to %s bits (%s)"
                              % (i, colours, "/".join(map(str, bits)), path))
            seen.append(found)
            time.sleep(0.35)
        expect(len(set(seen)) > 1, "every screenshot shows state %d" % seen[0])
        runs.close(session, proc, wid, "depth")
        print("  states %s" % seen)
    finally:
        if proc is not None:
            stop(proc)
        session.close()


@pytest.mark.parametrize("shown, n", SEGMENTS, ids=row_ids(SEGMENTS))
def test_shared_segments_private(runs, build, shown, n):
    """The shared memory the window is shown from (the window surface at 1 x, the pixmap
    the server enlarges at 2 x) can be read and written by the program's user alone."""
    def check(session, proc, wid):
        poll(lambda: segments_of(proc.pid), 5)
        found = segments_of(proc.pid)
        expect(found, "the program has no shared segment")
        open_to_others = [(shmid, mode) for shmid, mode in found if mode & 0o077]
        expect(not open_to_others, "segments open to other users: %s" % ", ".join(
            "%d (mode %03o)" % s for s in open_to_others))
    runs.one_run("segments", build, check,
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
