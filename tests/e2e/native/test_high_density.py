"""The native program on a high-density desktop: X11 with the scale in the X resources (Xft.dpi,
as a desktop session sets it with xrdb) or in GDK_SCALE, and sway with an output scale of 2.
Every screenshot must be whole blocks of one colour, and the picture at one pixel a block one
of the composed states for the client the program has."""
import os
import re
import time

import numpy as np
import pytest

from harness import blocks, boxes, reference, watching, xwin
from harness.cases import Failure, expect
from harness.icon_file import icon_of_file
from harness.native_session import NativeSession
from harness.sizes import NATIVE_CLIENT as CLIENT, OUTER
from harness.waiting import poll, running, wait_exit
from harness.xwin import net_wm_state
from tests.e2e.native.wayland_session import WaylandSession

# Room for the window at a factor of 2 under a frame: 1422 rows of client.
SCREEN = "2560x1600x24"
WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 20
DPI_192 = "Xft.dpi:\t192\n"
# The icon theme's sizes (res/assets.cmake) that whole factors reach from the icon file's 32 x
# 32, its own first: 24 is none of them.
ICON_SIZES = [32, 16, 48, 64, 128, 256]
# (what the desktop says, X resources, environment, the factor it must give)
FACTORS = [
    ("Xft.dpi 192", DPI_192, {}, 2),
    ("Xft.dpi 144 (1.5 is below 2)", "Xft.dpi:\t144\n", {}, 1),
    ("GDK_SCALE 2, no resources", "", {"GDK_SCALE": "2"}, 2),
    ("GDK_SCALE 1 before Xft.dpi 192", DPI_192, {"GDK_SCALE": "1"}, 1),
]


def size_of(shot):
    return shot.shape[1], shot.shape[0]


class HighDensity:
    """The program on a display of the module's: `session` is an Xvfb with room for the
    window at 2 x (a NativeSession) or a sway with outputs of scale 2 and 1 (a WaylandSession)."""

    def __init__(self, session, native_build, res_dir, assets, artifacts):
        self.session = session
        self.binary = os.path.join(native_build, "vintalume")
        self.box_binary = os.path.join(native_build, "tests", "e2e", "native",
                                       "vintalume_no101_103")
        self.assets = assets
        self.icon_path = os.path.join(res_dir, "vintalume.ico")
        self.artifacts = artifacts
        self.runs = 0

    def save(self, shot, name):
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def start(self, resources, extra_env=None, binary=None):
        self.session.set_resources(resources)
        self.runs += 1
        return self.session.start(binary or self.binary, (), extra_env,
                                  name="high-density-%d" % self.runs)

    def main_window(self, proc):
        name = "high-density-%d" % self.runs
        return watching.wait_main_window(proc, self.session.env, WINDOW_TIMEOUT,
                                         lambda: self.session.stderr_of(name))

    def close(self, proc, wid):
        xwin.press(wid, ["alt+F4"], self.session.env)
        code = wait_exit(proc, EXIT_TIMEOUT)
        expect(code == 0, "exit code %s after Alt+F4, not 0" % code)

    def shoot_blocks(self, grab, n, tag):
        """A screenshot function for watching.watch: the picture grab() gives, checked to be
        whole n x n blocks and shrunk to one pixel a block."""
        count = [0]

        def shoot():
            shot = grab()
            count[0] += 1
            uneven = blocks.uneven_blocks(shot, n)
            if uneven:
                path = self.save(shot, "%s-blocks%d.png" % (tag, count[0]))
                raise Failure("%s: %d of the %d x %d blocks hold more than one colour (%s)"
                              % (tag, uneven, n, n, path))
            return blocks.shrunk(shot, n)
        return shoot

    def watch_x11(self, wid, n, client, tag):
        """Checks the window at a factor n: the X window is n times the client, whole blocks,
        composed pictures moving on; keeps one screenshot at full size."""
        env = self.session.env
        want = (n * client[0], n * client[1])
        expect(poll(lambda: watching.client_size(wid, env) == want, 10),
               "%s: the X window is %dx%d, not %d x %dx%d"
               % ((tag,) + watching.client_size(wid, env) + (n,) + client))
        watching.watch(wid, env, reference.States(self.assets, *client), tag, self.save,
                       shoot=self.shoot_blocks(lambda: xwin.capture(wid, env), n, tag))
        self.save(xwin.capture(wid, env), "%s.png" % tag)

    def framed(self, wid, n):
        """The program's client under the window manager's frame at factor n, from the X
        window: its size halved, checked against the outer size the program asks for."""
        env = self.session.env
        extents = poll(lambda: xwin.frame_extents(wid, env), 10)
        expect(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        # The frame in the program's pixels, rounded up: the outer size is the asked one
        # at most a pixel less.
        def settled():
            w, h = watching.client_size(wid, env)
            ow, oh = (w + left + right) / n, (h + top + bottom) / n
            return (w % n == 0 and h % n == 0 and OUTER[0] - 1 <= ow <= OUTER[0]
                    and OUTER[1] - 1 <= oh <= OUTER[1])
        expect(poll(settled, 10), "the X window is %dx%d under a frame of %s: not %d x a "
               "client that with the frame fills %dx%d" % (watching.client_size(wid, env)
                                                          + (extents, n) + OUTER))
        w, h = watching.client_size(wid, env)
        return w // n, h // n

    def wayland_watch(self, output, tag):
        """The window on an output of scale n: the output's screenshot holds it n times the
        compositor's size, in whole blocks, composed pictures of that size moving on."""
        caption = watching.CAPTION
        n = self.session.scales[output - 1]
        left = 1280 * (output - 1)  # where the output starts in the layout
        on_it = lambda: (lambda r: r if r and left <= r[0] < left + 1280 else None)(
            self.session.window_rect(caption))
        expect(poll(on_it, 30), "%s: no window captioned %r on HEADLESS-%d (it is at %s)"
               % (tag, caption, output, self.session.window_rect(caption)))
        time.sleep(0.5)  # let the compositor settle
        x, y, w, h = self.session.window_rect(caption)
        x -= left

        def grab():
            shot = self.session.screenshot(output)
            return shot[n * y:n * (y + h), n * x:n * (x + w)]
        first = grab()
        expect(size_of(first) == (n * w, n * h), "%s: the output shows %dx%d where the window "
               "is, not %d x %dx%d" % ((tag,) + size_of(first) + (n, w, h)))
        watching.watch(None, None, reference.States(self.assets, w, h), tag, self.save,
                       shoot=self.shoot_blocks(grab, n, tag))
        self.save(grab(), "%s.png" % tag)
        # With the compositor's title bar and border about it.
        shot = self.session.screenshot(output)
        self.save(np.ascontiguousarray(shot[max(0, n * (y - 30)):n * (y + h + 4),
                                            max(0, n * (x - 4)):n * (x + w + 4)]),
                  "%s-desktop.png" % tag)
        return w, h

    def buffer_scale(self, name):
        """The scale of the last buffer the program gave the compositor, from the Wayland
        library's log of its requests (WAYLAND_DEBUG): n when it drew the n x buffer itself,
        1 when it left the enlarging to the compositor."""
        said = re.findall(r"set_buffer_scale\((\d+)\)", self.session.stderr_of(name))
        return int(said[-1]) if said else 1



@pytest.fixture(scope="module")
def hd_bare(native_build, res_dir, assets, artifacts):
    """An Xvfb with room for the window at 2 x, no window manager."""
    session = NativeSession(os.path.join(artifacts, "high-density-x"), screen=SCREEN)
    yield HighDensity(session, native_build, res_dir, assets, artifacts)
    session.close()


@pytest.fixture(scope="module")
def hd_framed(native_build, res_dir, assets, artifacts):
    """The same under openbox."""
    session = NativeSession(os.path.join(artifacts, "high-density-x-wm"), screen=SCREEN)
    try:
        session.start_wm()
    except BaseException:
        session.close()
        raise
    yield HighDensity(session, native_build, res_dir, assets, artifacts)
    session.close()


@pytest.fixture(scope="module")
def hd_sway(native_build, res_dir, assets, artifacts):
    """sway with an output at scale 2 and one at 1."""
    session = WaylandSession(os.path.join(artifacts, "high-density-wayland"), scales=(2, 1))
    yield HighDensity(session, native_build, res_dir, assets, artifacts)
    session.close()


def test_factor_from_the_desktop(hd_bare):
    """Xft.dpi and GDK_SCALE give the factor, the largest whole number not above the scale:
    the window is that many times the program's client, each of its pixels one block."""
    for label, resources, env, n in FACTORS:
        with running(hd_bare.start(resources, env)) as proc:
            try:
                wid = hd_bare.main_window(proc)
                hd_bare.watch_x11(wid, n, CLIENT, "factor-%d-%s" % (n, label.split()[0]))
                hd_bare.close(proc, wid)
            except Failure as e:
                raise Failure("%s: %s" % (label, e)) from None
        print("  %s: factor %d" % (label, n))


def test_message_boxes_at_factor_2(hd_bare):
    """The creation-time 'Error' boxes at Xft.dpi 192: twice the size in whole blocks, the
    OK button clicked on the screen answers."""
    env = hd_bare.session.env
    expect(os.path.exists(hd_bare.box_binary), "no test build at %s" % hd_bare.box_binary)

    def look(i, box, shot):
        bitmap = (101, 103)[i]
        hd_bare.save(shot, "factor-2-box-%d.png" % bitmap)
        w, h = size_of(shot)
        expect(w % 2 == 0 and h % 2 == 0, "box %d is %dx%d: not whole blocks" % (bitmap, w, h))
        uneven = blocks.uneven_blocks(shot, 2)
        expect(uneven == 0, "box %d: %d blocks hold more than one colour" % (bitmap, uneven))
        expect(len(boxes.ok_button(shot)[0]) > 400, "box %d has no OK button" % bitmap)

    def click_ok(box, shot):
        # Near the button's right edge: a click there divided by 2 must still fall on the
        # button, and doubled would fall off the box.
        xs, ys = boxes.ok_button(shot)
        boxes.click(box, (xs.max() - 6, (ys.min() + ys.max()) // 2), env)

    with running(hd_bare.start(DPI_192, binary=hd_bare.box_binary)) as proc:
        boxes.answer_boxes(proc, env, [click_ok, "enter"], look)
        wid = hd_bare.main_window(proc)
        assets = {k: v for k, v in hd_bare.assets.items() if k == "mask"}
        size = watching.client_size(wid, env)
        expect(size == (2 * CLIENT[0], 2 * CLIENT[1]), "the window is %dx%d" % size)
        watching.watch(wid, env, reference.States(assets, *CLIENT), "factor-2-no101_103",
                       hd_bare.save, shoot=hd_bare.shoot_blocks(
                           lambda: xwin.capture(wid, env), 2, "factor-2-no101_103"))
        hd_bare.close(proc, wid)


def test_icon_in_the_theme_sizes(hd_bare):
    """The desktop is given the icon in the icon theme's sizes, the icon file's own first,
    each made of the file's pixels: sampled at each block's middle, or enlarged."""
    with running(hd_bare.start(DPI_192)) as proc:
        wid = hd_bare.main_window(proc)
        icons = xwin.window_icons(wid, hd_bare.session.env)
        expect(icons, "the window has no _NET_WM_ICON")
        given = {i.shape[1]: i for i in icons}
        order = [(i.shape[1], i.shape[0]) for i in icons]
        hd_bare.close(proc, wid)
    icon = icon_of_file(hd_bare.icon_path)
    expect(order == [(s, s) for s in ICON_SIZES],
           "the icon's sizes are %s, not %s" % (order, [(s, s) for s in ICON_SIZES]))
    half = icon[1::2, 1::2]  # the pixel under the middle of each 2 x 2 block
    want = {16: half, 32: icon, 48: np.kron(half, np.ones((3, 3), np.uint32)),
            64: np.kron(icon, np.ones((2, 2), np.uint32)),
            128: np.kron(icon, np.ones((4, 4), np.uint32)),
            256: np.kron(icon, np.ones((8, 8), np.uint32))}
    for size in ICON_SIZES:
        differ = int((given[size] != want[size]).sum())
        expect(differ == 0, "%d of the %d x %d icon's pixels differ" % (differ, size, size))


def test_framed_and_resized_at_factor_2(hd_framed):
    """Under openbox at Xft.dpi 192: the frame and the client fill twice the asked outer
    size; sizes the window manager gives reach the program halved (an odd one rounded
    down); maximised, the screen's client halved."""
    env = hd_framed.session.env
    with running(hd_framed.start(DPI_192)) as proc:
        wid = hd_framed.main_window(proc)
        client = hd_framed.framed(wid, 2)
        hd_framed.watch_x11(wid, 2, client, "factor-2-framed")
        # The window with the window manager's frame, as the desktop shows it.
        x, y, w, h, _ = xwin.geometry(wid, env)
        left, right, top, bottom = xwin.frame_extents(wid, env)
        hd_framed.save(xwin.capture("root", env, (x - left, y - top, w + left + right,
                                                  h + top + bottom)), "factor-2-desktop.png")
        for device, program in (((800, 1000), (400, 500)), ((701, 901), (350, 450))):
            tag = "factor-2-resized-%dx%d" % device
            expect(watching.resize(wid, env, device, tag), "%s: the X window is %dx%d"
                   % ((tag,) + watching.client_size(wid, env)))
            crop = (0, 0, 2 * program[0], 2 * program[1])
            watching.watch(wid, env, reference.States(hd_framed.assets, *program), tag,
                           hd_framed.save, shoot=hd_framed.shoot_blocks(
                               lambda: xwin.capture(wid, env, crop), 2, tag))
        watching.resize(wid, env, (2 * client[0], 2 * client[1]), "back")
        net_wm_state(wid, hd_framed.session.display, True, "_NET_WM_STATE_MAXIMIZED_VERT",
                     "_NET_WM_STATE_MAXIMIZED_HORZ")
        big = poll(lambda: watching.client_size(wid, env)[0] > 2000
                   and watching.client_size(wid, env), 10)
        expect(big, "the window did not grow when maximised")
        time.sleep(0.5)
        big = watching.client_size(wid, env)
        program = (big[0] // 2, big[1] // 2)
        crop = (0, 0, 2 * program[0], 2 * program[1])
        watching.watch(wid, env, reference.States(hd_framed.assets, *program),
                       "factor-2-maximised", hd_framed.save,
                       shoot=hd_framed.shoot_blocks(lambda: xwin.capture(wid, env, crop), 2,
                                                    "factor-2-maximised"))
        print("  client %dx%d; maximised %dx%d, the program's %dx%d"
              % (client + big + program))
        hd_framed.close(proc, wid)


def test_scale_change_followed(hd_framed):
    """Xft.dpi changed while the program runs (192, 96, 192): the window follows at once,
    the client the same in the program's pixels, the picture exact at each factor."""
    with running(hd_framed.start(DPI_192)) as proc:
        wid = hd_framed.main_window(proc)
        client = hd_framed.framed(wid, 2)
        hd_framed.watch_x11(wid, 2, client, "change-at-2")
        for n, resources in ((1, "Xft.dpi:\t96\n"), (2, DPI_192)):
            hd_framed.session.set_resources(resources)
            hd_framed.watch_x11(wid, n, client, "change-to-%d" % n)
        hd_framed.close(proc, wid)


def test_wayland_at_factor_2(hd_sway):
    """sway with an output at scale 2 and one at 1, the window floating (the size it asks
    for): on the first, the program's client in whole 2 x 2 blocks of a buffer it gives at
    scale 2; moved to the second and back, it follows with the same client."""
    sway = hd_sway.session
    ipc = ["swaymsg", "-s", sway.ipc]
    r = sway.run(ipc + ['for_window [title="^Vintalume"] floating enable'])
    expect(r.returncode == 0, "swaymsg failed: %r" % r.stderr)
    hd_sway.runs += 1
    name = "high-density-%d" % hd_sway.runs
    with running(sway.start(hd_sway.binary, {"SDL_VIDEODRIVER": "wayland",
                                             "WAYLAND_DEBUG": "client"}, name=name)) as proc:
        expect(poll(lambda: proc.poll() is None and sway.window_rect(watching.CAPTION), 30),
               "no window within 30 s (exit code %s, it said %r)"
               % (proc.poll(), sway.stderr_of(name)[-300:]))
        sizes = []
        for output, tag in ((1, "wayland-factor-2"), (2, "wayland-moved-to-1"),
                            (1, "wayland-moved-to-2")):
            if sizes:
                r = sway.run(ipc + ['[title="^Vintalume"] move to output HEADLESS-%d' % output])
                expect(r.returncode == 0, "swaymsg failed: %r" % r.stderr)
            sizes.append(hd_sway.wayland_watch(output, tag))
            n = sway.scales[output - 1]
            scale = hd_sway.buffer_scale(name)
            expect(scale == n, "%s: the program's buffers are at scale %d, not %d"
                   % (tag, scale, n))
        expect(set(sizes) == {CLIENT}, "the client was %s, not %dx%d"
               % ((", ".join("%dx%d" % s for s in sizes),) + CLIENT))
