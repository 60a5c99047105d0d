"""The native program when other clients of its X display set what it reads, each case a table
of rows run on both builds, one X server a run: the frame a window manager says it draws
(_NET_FRAME_EXTENTS), the work area (_NET_WORKAREA), files dropped on its window (XDND), the
desktop's scale changed while it runs (Xft.dpi in the X resources). And where a window manager
places two instances."""
import time

import pytest

from harness import blocks, watching, xwin
from harness.cases import expect
from harness.sizes import NATIVE_CLIENT as CLIENT, OUTER
from harness.waiting import poll, stop
from tests.e2e.native.own_display import (OwnDisplays, is_sanitised, label, resident_kib,
                                          row_ids, set_property)
from tests.e2e.native.xdnd_source import DropSource, uri_list

# The platform's own frame where the desktop says none: 16 across, 39 down.
FRAME_METRICS = (OUTER[0] - CLIENT[0], OUTER[1] - CLIENT[1])

# (what another client says, _NET_FRAME_EXTENTS left, right, top, bottom, the client kept)
FRAMES = [
    ("openbox's own frame", "1,1,20,5", (318, 725)),
    ("2147483647 at the left", "2147483647,0,0,0", CLIENT),
    ("a top of 700", "0,0,700,0", CLIENT),
    ("a frame of the window's size", "320,0,750,0", CLIENT),
    ("4294967295 each side", "4294967295,4294967295,4294967295,4294967295", CLIENT),
]

# (what another client says, _NET_WORKAREA x, y, width, height on a 1280 x 1024 screen, the
# client the program gets: the work area less the frame where it limits the window)
WORK_AREAS = [
    ("empty", "0,0,0,0", CLIENT),
    ("1 x 1 at the top left", "0,0,1,1", CLIENT),
    ("4294967295 wide and high", "0,0,4294967295,4294967295", CLIENT),
    ("off the screen", "100000,100000,50,50", CLIENT),
    ("1 x 1 at the bottom right", "1279,1023,1,1", CLIENT),
    ("docks of 640 left and right", "640,0,0,1024", CLIENT),
    ("600 rows", "0,0,1280,600", (CLIENT[0], 600 - FRAME_METRICS[1])),
]

DROPS = 40
DROP_BYTES = 200 * 1024
# What the drops may leave behind in the release build; each kept would be DROP_BYTES.
DROP_GROWTH_KIB = 2048

SCALE_SCREEN = (2560, 1600)
SCALE_FACTOR = 8
# The window surface SDL would keep at 8 x is tens of MiB; the client's own pixels under 1 MiB.
SCALE_GROWTH_KIB = 8 * 1024


@pytest.fixture
def runs(assets, artifacts):
    return OwnDisplays(assets, artifacts)



@pytest.mark.parametrize("said, extents, want", FRAMES, ids=row_ids(FRAMES))
def test_frame_extents_from_another_client(runs, build, said, extents, want):
    """_NET_FRAME_EXTENTS set by another client where no window manager runs: a frame that
    leaves the window less than half of its outer size is not believed, a plausible one is;
    either way the pictures are composed for the client kept, and nothing overflows."""
    def check(session, proc, wid):
        set_property(session.env, wid, "_NET_FRAME_EXTENTS", extents)
        if want != CLIENT:
            poll(lambda: watching.client_size(wid, session.env) == want, 5)
        else:
            time.sleep(1.0)
        expect(proc.poll() is None, "the program ended (exit code %s): %r"
               % (proc.returncode, session.stderr_of("frame").strip()[-300:]))
        size = watching.client_size(wid, session.env)
        expect(size == want, "the client is %dx%d, not %dx%d" % (size + want))
        runs.watch(session, wid, want, "frame-%s-%s" % (extents.split(",")[0], label(build)))
    runs.one_run("frame", build, check)


@pytest.mark.parametrize("said, area, want", WORK_AREAS, ids=row_ids(WORK_AREAS))
def test_work_area_from_another_client(runs, build, said, area, want):
    """_NET_WORKAREA set by another client before the start: one that is empty, off the
    screen or a sliver of it is not believed, and the screen is taken instead; one that
    limits the window gives the work area less the frame."""
    def check(session, proc, wid):
        size = watching.client_size(wid, session.env)
        expect(size == want, "the client is %dx%d, not %dx%d" % (size + want))
        runs.watch(session, wid, want, "work-area-%s-%s" % (area.split(",")[0], label(build)))
    runs.one_run("work-area", build, check,
                 prepare=lambda session: set_property(session.env, "root", "_NET_WORKAREA", area))


def test_frame_stays_on_a_small_screen(runs, build):
    """Under openbox on a 640 x 480 screen, which limits the window: the window and its
    frame stay on the screen."""
    def check(session, proc, wid):
        extents = poll(lambda: xwin.frame_extents(wid, session.env), 10)
        expect(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents

        def outer():
            x, y, w, h, _ = xwin.geometry(wid, session.env)
            return x - left, y - top, x + w + right, y + h + bottom
        # Once the client has taken the frame into account.
        poll(lambda: outer()[3] <= 480 and outer()[2] <= 640, 5)
        x0, y0, x1, y1 = outer()
        expect(x0 >= 0 and y0 >= 0 and x1 <= 640 and y1 <= 480,
               "the window with its frame is at (%d, %d)-(%d, %d), off the 640 x 480 screen"
               % (x0, y0, x1, y1))
        runs.watch(session, wid, watching.client_size(wid, session.env),
                   "small-screen-%s" % label(build))
    runs.one_run("small-screen", build, check, prepare=lambda session: session.start_wm(),
                 screen="640x480x24")


def test_files_dropped_on_the_window(runs, build):
    """Another client drops a list of files on the window, again and again: the window does
    not say it takes drops, the program keeps nothing of them (its memory stays; the sanitised
    build reports no leak at the exit) and draws on."""
    source = []

    def check(session, proc, wid):
        source.append(DropSource(session.display))
        expect(not source[0].takes_drops(wid), "the window says it takes drops (XdndAware)")
        payload = uri_list(DROP_BYTES)
        source[0].drop(wid, payload)  # the first one's memory may stay as the heap grows
        before = resident_kib(proc.pid)
        for _ in range(DROPS - 1):
            source[0].drop(wid, payload)
        grown = resident_kib(proc.pid) - before
        # The sanitised build keeps freed memory in quarantine: its leaks show at the exit.
        if not is_sanitised(build):
            expect(grown < DROP_GROWTH_KIB, "the program grew by %d KiB over %d drops"
                   % (grown, DROPS - 1))
        runs.watch(session, wid, CLIENT, "drops-%s" % label(build))
        print("  grew by %d KiB over %d drops" % (grown, DROPS - 1))
    try:
        runs.one_run("drops", build, check)
    finally:
        for s in source:
            s.close()


def test_scale_changed_while_running(runs, build):
    """Xft.dpi changed from 96 to 8 x while the program runs, on a 2560 x 1600 screen without
    a window manager: the window is held to the work area (less the frame) and kept on it, the
    pictures exact in whole blocks, and no window surface of the enlarged size is kept."""
    n = SCALE_FACTOR

    def check(session, proc, wid):
        runs.watch(session, wid, CLIENT, "scale-1-%s" % label(build))
        before = resident_kib(proc.pid)
        session.set_resources("Xft.dpi:\t%d\n" % (96 * n))
        width, height = SCALE_SCREEN
        limit = (width // n - FRAME_METRICS[0], height // n - FRAME_METRICS[1])
        want = (n * min(CLIENT[0], limit[0]), n * min(CLIENT[1], limit[1]))
        poll(lambda: watching.client_size(wid, session.env) == want, 10)
        x, y, w, h, _ = xwin.geometry(wid, session.env)
        expect((w, h) == want, "at %d x the window is %dx%d, not %dx%d" % ((n, w, h) + want))
        expect(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
               "the window at (%d, %d) runs off the %d x %d screen" % ((x, y) + SCALE_SCREEN))

        def shoot():
            shot = xwin.capture(wid, session.env)
            expect(blocks.uneven_blocks(shot, n) == 0, "not whole %d x %d blocks" % (n, n))
            return blocks.shrunk(shot, n)
        runs.watch(session, wid, (w // n, h // n), "scale-%d-%s" % (n, label(build)), shoot=shoot)
        grown = resident_kib(proc.pid) - before
        if not is_sanitised(build):
            expect(grown < SCALE_GROWTH_KIB, "the program grew by %d KiB at %d x" % (grown, n))
        print("  %dx%d at (%d, %d), grew by %d KiB" % (w, h, x, y, grown))
    runs.one_run("scale", build, check,
                 prepare=lambda session: session.set_resources("Xft.dpi:\t96\n"),
                 screen="%dx%dx24" % SCALE_SCREEN)


def test_two_instances_placed_apart(runs, build):
    """Under openbox, two instances: the window manager places each (the second not on top
    of the first), each 320 x 750 with its frame."""
    session = runs.session("two")
    started = []
    try:
        session.start_wm()
        for i in (1, 2):
            started.append(runs.start(session, build, "instance-%d" % i))
        outers = []
        for proc, wid in started:
            extents = poll(lambda: xwin.frame_extents(wid, session.env), 10)
            expect(extents, "the window manager set no _NET_FRAME_EXTENTS")
            left, right, top, bottom = extents
            poll(lambda: (lambda g: (g[2] + left + right, g[3] + top + bottom) == OUTER)(
                xwin.geometry(wid, session.env)), 10)
            x, y, w, h, _ = xwin.geometry(wid, session.env)
            outer = (x - left, y - top, w + left + right, h + top + bottom)
            expect(outer[2:] == OUTER, "a window is %dx%d with its frame, not %dx%d"
                   % (outer[2:] + OUTER))
            outers.append(outer)
        expect(outers[0][:2] != outers[1][:2], "both windows are at (%d, %d)" % outers[0][:2])
        for i, (proc, wid) in enumerate(started):
            runs.close(session, proc, wid, "instance-%d" % (i + 1))
        print("  at (%d, %d) and (%d, %d)" % (outers[0][:2] + outers[1][:2]))
    finally:
        for proc, _ in started:
            stop(proc)
        session.close()
