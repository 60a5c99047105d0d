"""The native program on an Xvfb with no window manager: its window, caption, client size and
icon, the pictures against the composed reference, ten steps a second, its exits, its sound
through SDL's disk driver, its boxes for missing bitmaps, and a size far beyond the screen's.
The cases marked `cross` also run on the arm64 build, through qemu-user (scripts/test-arm64.sh)."""
import os
import subprocess
import time

import numpy as np
import pytest

from harness import boxes, reference, watching, xgrab, xwin
from harness.cases import expect
from harness.icon_file import icon_of_file
from harness.program_command import command
from harness.sizes import NATIVE_CLIENT as CLIENT, OUTER
from harness.waiting import poll, running
from tests.e2e.native import display_faults, sound_faults
from tests.e2e.native.sound_faults import CLIP_RATE, CLIP_SAMPLES
from tools.measure import steps

# Ten steps a second, counted over this many seconds from a moment after the first picture on,
# so that a slow start (qemu-user's translating the program, say) falls out.
RATE_SETTLE = 1.0
RATE_SPAN = 8.0
RATE_TOLERANCE = 0.04  # the count is off by a step at each end at most


@pytest.mark.cross
def test_window_caption_size_icon(bare, res_dir):
    """One window, captioned exactly, with the client size, the program's icon."""
    with running(bare.start()) as proc:
        wid = bare.main_window(proc)
        env = bare.env
        expect(len(xwin.find_windows(watching.CAPTION_RE, env)) == 1, "more than one window")
        title = xwin.window_title(wid, env)
        expect(title == watching.CAPTION, "the window's title is %r" % title)
        size = watching.client_size(wid, env)
        expect(size == CLIENT, "client area %dx%d, not %dx%d" % (size + CLIENT))
        icons = xwin.window_icons(wid, env)
        expect(icons, "the window has no _NET_WM_ICON")
        icon = icons[0]
        want = icon_of_file(os.path.join(res_dir, "vintalume.ico"))
        expect(icon.shape == want.shape, "the window icon is %dx%d, not %dx%d"
               % (icon.shape[::-1] + want.shape[::-1]))
        diff = int((icon != want).sum())
        expect(diff == 0, "%d of the icon's pixels differ from the icon file" % diff)


@pytest.mark.cross
def test_animation_and_alt_f4(bare):
    """Screenshots are composed states, moving on; Alt+F4 ends it with 0."""
    with running(bare.start()) as proc:
        wid = bare.main_window(proc)
        seen = bare.watch(wid, reference.States(bare.assets, *CLIENT), "animation")
        print("  states seen: %s" % seen)
        bare.press(wid, ["alt+F4"])
        bare.expect_exit_0(proc, "Alt+F4")


@pytest.mark.cross
def test_ten_steps_a_second(bare):
    """Ten steps a second, counted from the screen: every picture grabbed, back to back, is a
    composed state, and the states advance 80 steps in 8 s. Prints the CPU time the program
    (or qemu-user running it) takes a second."""
    states = reference.States(bare.assets, *CLIENT)
    with running(bare.start()) as proc:
        wid = bare.main_window(proc)
        grabber = xgrab.Grabber(bare.session.display)
        try:
            def capture():
                shot = grabber.grab(wid)
                expect(shot is not None, "the window could not be grabbed")
                return shot
            expect(poll(lambda: states.match(capture()), 30), "no composed picture within 30 s")
            time.sleep(RATE_SETTLE)
            got = steps.measure(capture, states, RATE_SPAN, [proc.pid])
        finally:
            grabber.close()
    name, cpu = got["cpu"].get(proc.pid, ("?", float("nan")))
    rate = got["steps_per_second"]
    print("  %d steps in %.2f s: %.2f a second; %d pictures grabbed; %s used %.0f %% of a core"
          % (got["steps"], got["span"], rate, got["shots"], name, 100 * cpu / got["elapsed"]))
    expect(got["unmatched"] == 0, "%d of %d pictures grabbed are no composed state"
           % (got["unmatched"], got["shots"]))
    expect(abs(rate - 10) <= 10 * RATE_TOLERANCE, "%.2f steps a second, not 10" % rate)


@pytest.mark.cross
def test_close_request_with_arguments(bare):
    """The window manager's close request ends it with 0; arguments change nothing."""
    with running(bare.start(["--ignored", "arguments"])) as proc:
        wid = bare.main_window(proc)
        bare.watch(wid, reference.States(bare.assets, *CLIENT), "close-request")
        xwin.request_close(wid, bare.session.display)
        bare.expect_exit_0(proc, "a close request")


def test_no_display(bare):
    """Without a display (no DISPLAY, or one nobody serves; with and without a runtime
    folder, where Wayland's library would have its own say): one clear line on stderr and
    a non-zero exit."""
    for display in (None, ":97"):
        for runtime in (True, False):
            env = {k: v for k, v in bare.env.items()
                   if k != "DISPLAY" and (runtime or k != "XDG_RUNTIME_DIR")}
            if display:
                env["DISPLAY"] = display
            r = subprocess.run(command(bare.binary), env=env, capture_output=True, timeout=30)
            lines = r.stderr.decode(errors="replace").strip().splitlines()
            how = "DISPLAY=%s, %s" % (display, "a runtime folder" if runtime else
                                      "no XDG_RUNTIME_DIR")
            expect(r.returncode != 0, "exit code 0 with %s" % how)
            expect(len(lines) == 1 and "cannot open a display" in lines[0],
                   "with %s stderr was %r, not one line about the display" % (how, lines))


@pytest.mark.cross
def test_disk_audio_repeats_the_clip(bare, res_dir):
    """SDL's disk audio driver: the written audio is the clip, back to back, every 1.33 s."""
    path = os.path.join(bare.artifacts, "disk-audio.raw")
    if os.path.exists(path):
        os.unlink(path)
    with running(bare.start(extra_env={"SDL_AUDIODRIVER": "disk",
                                       "SDL_DISKAUDIOFILE": path})) as proc:
        wid = bare.main_window(proc)
        # Three periods at the least; the disk driver writes in real time.
        poll(lambda: os.path.exists(path) and os.path.getsize(path) > 3.5 * CLIP_SAMPLES, 30)
        xwin.request_close(wid, bare.session.display)
        bare.expect_exit_0(proc, "a close request")
    clip = sound_faults.loop_clip(res_dir)
    with open(path, "rb") as f:
        out = np.frombuffer(f.read(), np.uint8)
    expect(len(out) > 3 * CLIP_SAMPLES, "only %d samples were written" % len(out))
    # Silence, then the clip from its first sample, period after period.
    first, periods = sound_faults.clip_periods(out, clip)
    print("  %d samples written, the clip from sample %d on, %d whole periods of %.3f s"
          % (len(out), first, periods, CLIP_SAMPLES / CLIP_RATE))


@pytest.mark.cross
def test_missing_bitmaps_boxes(bare):
    """Without the frame strip and the backdrop: two 'Error' boxes owned by the window, one
    after the other, answered by Enter and by a click on OK; then it animates what it has."""
    env = bare.env

    def look(i, box, shot):
        bitmap = (101, 103)[i]
        expect(not xwin.find_windows(watching.CAPTION_RE, env),
               "the main window is shown while a creation-time box is open")
        owner = subprocess.run(["xprop", "-id", str(box), "WM_TRANSIENT_FOR"], env=env,
                               capture_output=True, text=True).stdout
        expect("window id" in owner, "box %d is owned by no window: %r" % (bitmap, owner))
        bare.save(shot, "box-%d.png" % bitmap)
        ink = np.all(shot < 64, axis=2)
        expect(ink[: shot.shape[0] - 48].sum() > 200, "box %d shows no text" % bitmap)
        expect(len(boxes.ok_button(shot)[0]) > 100, "box %d has no OK button" % bitmap)

    def click_ok(box, shot):
        xs, ys = boxes.ok_button(shot)
        boxes.click(box, ((xs.min() + xs.max()) // 2, (ys.min() + ys.max()) // 2), env)

    with running(bare.start(binary=bare.test_build("vintalume_no101_103"))) as proc:
        boxes.answer_boxes(proc, env, ["enter", click_ok], look)
        wid = bare.main_window(proc)
        assets = {k: v for k, v in bare.assets.items() if k == "mask"}
        bare.watch(wid, reference.States(assets, *CLIENT), "no101_103")
        bare.press(wid, ["alt+F4"])
        bare.expect_exit_0(proc, "Alt+F4")


def test_huge_resize(bare):
    """Sized to 32767 x 32767 with no window manager to refuse: the window is held to the
    screen less the platform's frame (which it draws around the client where no window manager
    says another), the pictures are composed for the size it keeps, and no gigabytes are
    taken."""
    env = bare.env
    with running(bare.start()) as proc:
        wid = bare.main_window(proc)
        width, height = display_faults.screen_size(env)
        screen = (width - (OUTER[0] - CLIENT[0]), height - (OUTER[1] - CLIENT[1]))
        # At the screen's corner, so that the screenshots see all of it.
        subprocess.run(["xdotool", "windowmove", "--sync", str(wid), "0", "0"], env=env,
                       capture_output=True, timeout=30)
        # Twice: the second time the window is at its largest already.
        for attempt in (1, 2):
            subprocess.run(["xdotool", "windowsize", str(wid), "32767", "32767"], env=env,
                           capture_output=True, timeout=30)
            time.sleep(0.5)
            held = poll(lambda: watching.client_size(wid, env) == screen, 10)
            expect(held, "resize %d: the client is %dx%d, not held to the screen less the "
                   "frame, %dx%d" % ((attempt,) + watching.client_size(wid, env) + screen))
        expect(proc.poll() is None, "the program ended after the resize")
        peak = display_faults.peak_memory_kib(proc.pid)
        expect(peak is not None and peak < 512 * 1024,
               "peak resident memory %s KiB after the resize" % peak)
        bare.watch(wid, reference.States(bare.assets, *screen), "huge-resize")
        print("  held at %dx%d, peak resident memory %d MiB" % (screen + (peak // 1024,)))
        bare.press(wid, ["alt+F4"])
        bare.expect_exit_0(proc, "Alt+F4")
