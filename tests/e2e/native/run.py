#!/usr/bin/python3
"""The native program end to end: the real binary on SDL2 in Xvfb, compared pixel for pixel
with the pictures composed from the asset files, and through the same scenario as the Windows
program under Wine.

Usage, from the repository's root:
  python3 -m tests.e2e.native.run NATIVE_BUILD_DIR RES_DIR [WINDOWS_BUILD_DIR]
                                  [ARTIFACT_DIR] [ASAN_BUILD_DIR] [--only A,B]
--only runs the cases whose names contain one of the comma-separated words.

Prints one line per case and closes with 'N passed, N failed'; exits non-zero if any failed.
Without WINDOWS_BUILD_DIR (or without vintalume.exe in it) the comparison case fails; without
ASAN_BUILD_DIR (the program built with AddressSanitizer) the display-fault cases fail.
"""
import os
import shutil
import subprocess
import sys
import time

import numpy as np

from tests.e2e.common import reference, watching, xwin
from tests.e2e.common.cases import Failure, Tally, expect, unplaced_cases
from tests.e2e.common.icon_file import icon_of_file
from tests.e2e.common.native_session import NativeSession
from tests.e2e.common.waiting import poll, wait_exit
from tests.e2e.common.wine_session import WineSession
from tests.e2e.common.xwin import net_wm_state
from tests.e2e.native import (display_faults, display_limits, high_density, other_clients, scenario,
                              sound_faults)
from tests.e2e.native.sound_faults import CLIP_RATE, CLIP_SAMPLES
from tests.e2e.native.wayland_session import WaylandSession

CLIENT = (304, 711)        # 320 x 750 less the frame metrics the native platform uses, where
                           # the desktop says nothing of its frame (no window manager)
CAPTION = watching.CAPTION
OUTER = (320, 750)         # the outer size the program asks for
WINE_CLIENT = (312, 723)   # the same window under Wine's frame metrics
WINDOW_TIMEOUT = 30
# What every build must show in the scenario, beyond agreeing with the other.
SCENARIO_MUST_SEE = {
    "a window is shown": True,
    "caption": watching.CAPTION,
    "every screenshot is a composed state": True,
    "a resize is followed": True,
}
EXIT_TIMEOUT = 20
X_KILL_RUNS = 3            # of each kind here; tests/e2e/native/x_kill_loop.py runs many


def window_icon(wid, env):
    r = subprocess.run(["xprop", "-id", str(wid), "-notype", "32c", "_NET_WM_ICON"], env=env,
                       capture_output=True, text=True)
    if "=" not in r.stdout:
        return None
    values = [int(v) for v in r.stdout.split("=", 1)[1].replace(",", " ").split()]
    return values[0], values[1], values[2:2 + values[0] * values[1]]


class Cases:
    def __init__(self, build_dir, res_dir, windows_build, artifacts, asan_build=None):
        self.binary = os.path.join(build_dir, "vintalume")
        self.asan_binary = os.path.join(asan_build, "vintalume") if asan_build else None
        self.res_dir = res_dir
        self.windows_build = windows_build
        self.artifacts = artifacts
        self.assets = reference.load_assets(res_dir)
        self.states = reference.States(self.assets, *CLIENT)
        self.session = None
        self.wm_client = None  # the client under the window manager, from its frame
        self.runs = 0  # each run's output goes to its own files

    def save(self, shot, name):
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def start(self, args=(), extra_env=None):
        self.runs += 1
        return self.session.start(self.binary, args, extra_env, name="vintalume-%d" % self.runs)

    def main_window(self, proc):
        name = "vintalume-%d" % self.runs
        return watching.wait_main_window(proc, self.session.env, WINDOW_TIMEOUT,
                                         lambda: self.session.stderr_of(name))

    def expect_exit_0(self, proc, how):
        code = wait_exit(proc, EXIT_TIMEOUT)
        expect(code is not None, "still running %d s after %s" % (EXIT_TIMEOUT, how))
        expect(code == 0, "exit code %d after %s, not 0" % (code, how))

    def stop(self, proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    def no_bitmaps_binary(self):
        """The test build without the frame strip and the backdrop (bitmaps 101 and 103)."""
        binary = os.path.join(os.path.dirname(self.binary), "tests", "e2e", "native",
                              "vintalume_no101_103")
        expect(os.path.exists(binary), "no test build at %s" % binary)
        return binary

    def framed_client(self, wid):
        """The client size the window must have under the window manager: the outer size the
        program asks for less the frame the window manager says it draws."""
        env = self.session.env
        extents = poll(lambda: xwin.frame_extents(wid, env), 10)
        expect(extents, "the window manager set no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        want = (OUTER[0] - left - right, OUTER[1] - top - bottom)
        poll(lambda: watching.client_size(wid, env) == want, 10)
        self.wm_client = want
        return want

    def framed_and_watched(self, proc, tag):
        """The main window under the window manager, at the framed client and showing composed
        pictures, moving on: (window, client size, the states of that size)."""
        wid = self.main_window(proc)
        client = self.framed_client(wid)
        states = reference.States(self.assets, *client)
        watching.watch(wid, self.session.env, states, tag, self.save)
        return wid, client, states

    # ---- without a window manager -----------------------------------------------------------

    def case_window_caption_size_icon(self):
        """One window, captioned exactly, with the client size, the program's icon."""
        proc = self.start()
        try:
            wid = self.main_window(proc)
            env = self.session.env
            expect(len(xwin.find_windows(watching.CAPTION_RE, env)) == 1, "more than one window")
            title = xwin.window_title(wid, env)
            expect(title == watching.CAPTION, "the window's title is %r" % title)
            size = watching.client_size(wid, env)
            expect(size == CLIENT, "client area %dx%d, not %dx%d" % (size + CLIENT))
            icon = window_icon(wid, env)
            expect(icon is not None, "the window has no _NET_WM_ICON")
            want = icon_of_file(os.path.join(self.res_dir, "vintalume.ico"))
            expect(icon[:2] == want[:2], "the window icon is %dx%d, not %dx%d"
                   % (icon[:2] + want[:2]))
            diff = sum(1 for a, b in zip(icon[2], want[2]) if a != b)
            expect(diff == 0, "%d of the icon's pixels differ from the icon file" % diff)
        finally:
            self.stop(proc)

    def case_animation_and_alt_f4(self):
        """Screenshots are composed states, moving on; Alt+F4 ends it with 0."""
        proc = self.start()
        try:
            wid = self.main_window(proc)
            seen = watching.watch(wid, self.session.env, self.states, "animation", self.save)
            print("  states seen: %s" % seen)
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.expect_exit_0(proc, "Alt+F4")
        finally:
            self.stop(proc)

    def case_close_request_with_arguments(self):
        """The window manager's close request ends it with 0; arguments change nothing."""
        proc = self.start(["--ignored", "arguments"])
        try:
            wid = self.main_window(proc)
            watching.watch(wid, self.session.env, self.states, "close-request", self.save)
            xwin.request_close(wid, self.session.display)
            self.expect_exit_0(proc, "a close request")
        finally:
            self.stop(proc)

    def case_no_display(self):
        """Without a display (no DISPLAY, or one nobody serves; with and without a runtime
        folder, where Wayland's library would have its own say): one clear line on stderr and
        a non-zero exit."""
        for display in (None, ":97"):
            for runtime in (True, False):
                env = {k: v for k, v in self.session.env.items()
                       if k != "DISPLAY" and (runtime or k != "XDG_RUNTIME_DIR")}
                if display:
                    env["DISPLAY"] = display
                r = subprocess.run([self.binary], env=env, capture_output=True, timeout=30)
                lines = r.stderr.decode(errors="replace").strip().splitlines()
                how = "DISPLAY=%s, %s" % (display, "a runtime folder" if runtime else
                                          "no XDG_RUNTIME_DIR")
                expect(r.returncode != 0, "exit code 0 with %s" % how)
                expect(len(lines) == 1 and "cannot open a display" in lines[0],
                       "with %s stderr was %r, not one line about the display" % (how, lines))

    def case_disk_audio_repeats_the_clip(self):
        """SDL's disk audio driver: the written audio is the clip, back to back, every 1.33 s."""
        path = os.path.join(self.artifacts, "disk-audio.raw")
        if os.path.exists(path):
            os.unlink(path)
        proc = self.start(extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": path})
        try:
            wid = self.main_window(proc)
            # Three periods at the least; the disk driver writes in real time.
            poll(lambda: os.path.exists(path) and os.path.getsize(path) > 3.5 * CLIP_SAMPLES, 30)
            xwin.request_close(wid, self.session.display)
            self.expect_exit_0(proc, "a close request")
        finally:
            self.stop(proc)
        clip = sound_faults.loop_clip(self.res_dir)
        out = np.frombuffer(open(path, "rb").read(), np.uint8)
        expect(len(out) > 3 * CLIP_SAMPLES, "only %d samples were written" % len(out))
        # Silence, then the clip from its first sample, period after period.
        first, periods = sound_faults.clip_periods(out, clip)
        print("  %d samples written, the clip from sample %d on, %d whole periods of %.3f s"
              % (len(out), first, periods, CLIP_SAMPLES / CLIP_RATE))

    def case_missing_bitmaps_boxes(self):
        """Without the frame strip and the backdrop: two 'Error' boxes owned by the window, one
        after the other, answered by Enter and by a click on OK; then it animates what it has."""
        env = self.session.env
        binary = self.no_bitmaps_binary()
        self.runs += 1
        proc = self.session.start(binary, name="vintalume-%d" % self.runs)
        try:
            answered = []
            for bitmap, answer in ((101, "enter"), (103, "click")):
                boxes = poll(lambda: [w for w in xwin.find_windows(r"^Error$", env)
                                      if w not in answered] or proc.poll() is not None, 30)
                expect(boxes and boxes is not True, "no 'Error' box for bitmap %d" % bitmap)
                box = boxes[0]
                expect(not xwin.find_windows(watching.CAPTION_RE, env),
                       "the main window is shown while a creation-time box is open")
                owner = subprocess.run(["xprop", "-id", str(box), "WM_TRANSIENT_FOR"], env=env,
                                       capture_output=True, text=True).stdout
                expect("window id" in owner, "box %d is owned by no window: %r" % (bitmap, owner))
                def drawn_box():
                    s = watching.try_capture(box, env)
                    return [s] if s is not None and np.any(s != 255) else None
                drawn = poll(drawn_box, 10)
                expect(drawn, "box %d stays blank" % bitmap)
                shot = drawn[0]
                self.save(shot, "box-%d.png" % bitmap)
                ink = np.all(shot < 64, axis=2)
                expect(ink[: shot.shape[0] - 48].sum() > 200, "box %d shows no text" % bitmap)
                # The OK button is edged in the accent colour: find it, and click its middle.
                accent = np.all(shot == (0x00, 0x78, 0xD7), axis=2)
                ys, xs = np.nonzero(accent)
                expect(len(xs) > 100, "box %d has no OK button" % bitmap)
                if answer == "enter":
                    xwin.press(box, ["Return"], env)
                else:
                    cx, cy = (xs.min() + xs.max()) // 2, (ys.min() + ys.max()) // 2
                    subprocess.run(["xdotool", "mousemove", "--window", str(box), str(cx),
                                    str(cy), "click", "1"], env=env, capture_output=True,
                                   timeout=20)
                gone = poll(lambda: box not in xwin.find_windows(r"^Error$", env), 10)
                expect(gone, "box %d stayed after %s" % (bitmap, answer))
                answered.append(box)
            wid = self.main_window(proc)
            assets = {k: v for k, v in self.assets.items() if k == "mask"}
            watching.watch(wid, env, reference.States(assets, *CLIENT), "no101_103", self.save)
            xwin.press(wid, ["alt+F4"], env)
            self.expect_exit_0(proc, "Alt+F4")
        finally:
            self.stop(proc)

    def both_builds(self):
        """The program, and the program built with AddressSanitizer: (label, binary, env)."""
        expect(self.asan_binary and os.path.exists(self.asan_binary),
               "no AddressSanitizer build at %s" % self.asan_binary)
        return [("native", self.binary, {}),
                ("ASan", self.asan_binary, display_faults.ASAN_ENV)]

    def case_x_server_killed(self):
        """The X server killed under the program (the session ends), with no sound device and
        with one open, on both builds: exit code 1 within a second, one line naming the lost
        display, nothing from AddressSanitizer."""
        for label, binary, env in self.both_builds():
            for sound in (False, True):
                took = [display_faults.kill_x_server(binary, self.artifacts, sound, run, env)
                        for run in range(X_KILL_RUNS)]
                print("  %s, %s: %d runs, ended %.3f to %.3f s after the kill"
                      % (label, "with sound" if sound else "silent", len(took), min(took),
                         max(took)))

    def case_window_destroyed_by_another_client(self):
        """xdotool windowclose destroys the window: teardown, exit 0. xdotool windowkill drops
        the connection: one line, exit 1. Neither crashes, on either build."""
        for label, binary, env in self.both_builds():
            for how in ("windowclose", "windowkill"):
                display_faults.destroy_window(binary, self.artifacts, how, env)

    def case_window_destroyed_under_openbox(self):
        """Under openbox (each run on a display of its own), xdotool windowclose of the window,
        on both builds: exit 0, nothing said, no hang; the windowclose loop in the native stage
        runs it many times more."""
        for label, binary, env in self.both_builds():
            display_faults.destroy_window(binary, self.artifacts, "windowclose", env, wm=True)

    def case_boxes_destroyed_under_openbox(self):
        """Under openbox, the build without the frame strip and the backdrop: each 'Error' box
        destroyed by xdotool windowclose counts as answered and the window comes up; the window
        destroyed while the first box is up ends the program with exit 0 and one line saying
        what the box said."""
        binary = self.no_bitmaps_binary()
        for what in ("boxes", "owner"):
            display_faults.destroy_under_box(binary, self.artifacts, what)

    def case_sound_server_stopped_at_start(self):
        """A PulseAudio server of the case's own, stopped (SIGSTOP) as the program starts: the
        window and its first picture come within a few seconds all the same, and the loop plays
        once the server goes on."""
        took = sound_faults.server_stopped_at_start(self.binary, self.artifacts, self.res_dir)
        print("  the first picture %.2f s after the start" % took)

    def case_sound_comes_back_after_a_server_restart(self):
        """The PulseAudio server killed while the loop plays and another started in its place:
        the loop plays on the new one within a few seconds, from the clip's first sample, period
        after period, with no burst of what was missed."""
        took = sound_faults.server_restarted(self.binary, self.artifacts, self.res_dir)
        print("  playing on the new server %.2f s after it started" % took)

    def case_no_thread_for_sound(self):
        """No thread to be had for the sound (the data segment limited to 8 MiB, SDL's dummy
        driver): the program runs on, silent, and ends with 0 on a close request."""
        sound_faults.no_thread_for_sound(self.binary, self.artifacts)

    def case_huge_resize(self):
        """Sized to 32767 x 32767 with no window manager to refuse: the window is held to the
        screen, the pictures are composed for the size it keeps, and no gigabytes are taken."""
        env = self.session.env
        proc = self.start()
        try:
            wid = self.main_window(proc)
            screen = display_faults.screen_size(env)
            # At the screen's corner, so that the screenshots see all of it.
            subprocess.run(["xdotool", "windowmove", "--sync", str(wid), "0", "0"], env=env,
                           capture_output=True, timeout=30)
            # Twice: the second time the window is at its largest already.
            for attempt in (1, 2):
                subprocess.run(["xdotool", "windowsize", str(wid), "32767", "32767"], env=env,
                               capture_output=True, timeout=30)
                time.sleep(0.5)
                held = poll(lambda: watching.client_size(wid, env) == screen, 10)
                expect(held, "resize %d: the client is %dx%d, not held to the screen's %dx%d"
                       % ((attempt,) + watching.client_size(wid, env) + screen))
            expect(proc.poll() is None, "the program ended after the resize")
            peak = display_faults.peak_memory_kib(proc.pid)
            expect(peak is not None and peak < 512 * 1024,
                   "peak resident memory %s KiB after the resize" % peak)
            watching.watch(wid, env, reference.States(self.assets, *screen), "huge-resize",
                           self.save)
            print("  held at %dx%d, peak resident memory %d MiB" % (screen + (peak // 1024,)))
            xwin.press(wid, ["alt+F4"], env)
            self.expect_exit_0(proc, "Alt+F4")
        finally:
            self.stop(proc)

    # ---- with a window manager --------------------------------------------------------------

    def case_outer_window_is_what_the_program_asks(self):
        """Under openbox, the window with its frame is 320 x 750, and the pictures are exact for
        the client that leaves."""
        env = self.session.env
        proc = self.start()
        try:
            wid = self.main_window(proc)
            client = self.framed_client(wid)
            size = watching.client_size(wid, env)
            left, right, top, bottom = xwin.frame_extents(wid, env)
            outer = (size[0] + left + right, size[1] + top + bottom)
            expect(outer == OUTER, "the outer window is %dx%d (client %dx%d), not %dx%d"
                   % (outer + size + OUTER))
            watching.watch(wid, env, reference.States(self.assets, *client), "framed", self.save)
            print("  frame %d, %d, %d, %d: client %dx%d" % ((left, right, top, bottom) + client))
            xwin.press(wid, ["alt+F4"], env)
            self.expect_exit_0(proc, "Alt+F4 through the window manager")
        finally:
            self.stop(proc)

    def case_resize_followed(self):
        proc = self.start()
        try:
            wid, client, _ = self.framed_and_watched(proc, "before-resize")
            for size in ((400, 600), (250, 300), client):
                watching.resize_and_watch(wid, self.session.env, self.assets, size,
                                          "resized-%dx%d" % size, self.save)
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.expect_exit_0(proc, "Alt+F4 through the window manager")
        finally:
            self.stop(proc)

    def case_minimise_and_restore(self):
        env = self.session.env
        proc = self.start()
        try:
            wid, client, states = self.framed_and_watched(proc, "before-minimise")
            r = subprocess.run(["xdotool", "windowminimize", "--sync", str(wid)], env=env,
                               capture_output=True, timeout=30)
            expect(r.returncode == 0, "xdotool windowminimize failed")
            expect(poll(lambda: not xwin.geometry(wid, env)[4], 10), "the window stayed mapped")
            time.sleep(1.0)
            expect(proc.poll() is None, "the program ended while minimised")
            subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], env=env,
                           capture_output=True, timeout=30)
            expect(poll(lambda: xwin.geometry(wid, env)[4], 10), "the window did not come back")
            size = watching.client_size(wid, env)
            expect(size == client, "restored to %dx%d, not %dx%d" % (size + client))
            watching.watch(wid, env, states, "restored", self.save)
            xwin.request_close(wid, self.session.display)
            self.expect_exit_0(proc, "a close request")
        finally:
            self.stop(proc)

    def case_maximise_and_restore(self):
        env = self.session.env
        proc = self.start()
        try:
            wid, client, states = self.framed_and_watched(proc, "before-maximise")
            net_wm_state(wid, self.session.display, True, "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ")
            big = poll(lambda: watching.client_size(wid, env) != client
                       and watching.client_size(wid, env), 10)
            expect(big, "the window did not grow when maximised")
            time.sleep(0.5)
            big = watching.client_size(wid, env)
            expect(big[0] > 1000 and big[1] > 900, "maximised to only %dx%d" % big)
            watching.watch(wid, env, reference.States(self.assets, *big), "maximised", self.save)
            net_wm_state(wid, self.session.display, False, "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ")
            back = poll(lambda: watching.client_size(wid, env) == client, 10)
            expect(back, "restored to %dx%d, not %dx%d"
                   % (watching.client_size(wid, env) + client))
            watching.watch(wid, env, states, "unmaximised", self.save)
            xwin.press(wid, ["alt+F4"], env)
            self.expect_exit_0(proc, "Alt+F4 through the window manager")
        finally:
            self.stop(proc)

    # ---- under a Wayland compositor (sway, headless) -----------------------------------------

    def wayland_start(self, extra_env=None):
        self.runs += 1
        name = "vintalume-%d" % self.runs
        env = {"SDL_VIDEODRIVER": "wayland"}
        env.update(extra_env or {})
        return self.wayland.start(self.binary, env, name=name), name

    def case_wayland_window_shows(self):
        """With SDL on Wayland the window appears and shows composed pictures, moving on."""
        proc, name = self.wayland_start()
        try:
            rect = poll(lambda: proc.poll() is None and self.wayland.window_rect(CAPTION), 30)
            expect(rect, "no visible window captioned %r within 30 s (exit code %s, it said %r)"
                   % (CAPTION, proc.poll(), self.wayland.stderr_of(name)[-300:]))
            time.sleep(0.5)  # the compositor tiles the new window: let it settle
            x, y, w, h = rect = self.wayland.window_rect(CAPTION)
            states = reference.States(self.assets, w, h)
            def composed():
                shot = self.wayland.screenshot()[y:y + h, x:x + w]
                return (shot, states.match(shot))
            first = poll(lambda: composed()[1], 30)
            if not first:
                path = self.save(np.ascontiguousarray(composed()[0]), "wayland-first.png")
                raise Failure("the window at %s shows no composed picture (%s)" % (rect, path))
            seen = []
            for i in range(4):
                shot, matches = composed()
                if not matches:
                    path = self.save(np.ascontiguousarray(shot), "wayland-shot%d.png" % i)
                    n, diff = states.nearest(shot)
                    raise Failure("screenshot %d equals none of the states; nearest is state %d "
                                  "with %d pixels different (%s)" % (i, n, diff, path))
                seen.append(matches[0])
                time.sleep(0.35)
            expect(len({states.digests[n] for n in seen}) > 1, "all screenshots are the same")
            print("  client %dx%d at (%d, %d), states seen: %s" % (w, h, x, y, seen))
        finally:
            self.wayland.stop(proc)

    def case_wayland_cannot_show(self):
        """Where SDL's Wayland driver cannot make a window surface (no EGL here), the program
        says so in one line and exits 1 rather than running unseen."""
        proc, name = self.wayland_start({"SDL_VIDEO_EGL_DRIVER": "/nonexistent/libEGL.so.1"})
        code = wait_exit(proc, EXIT_TIMEOUT)
        said = self.wayland.stderr_of(name).strip().splitlines()
        expect(code == 1, "exit code %s, not 1" % code)
        expect(len(said) == 1 and "cannot show a window" in said[0],
               "stderr was %r, not one line saying the window cannot be shown" % said)

    def case_wayland_compositor_killed(self):
        """The compositor killed under the program: one line, exit code 1, within a second."""
        proc, name = self.wayland_start()
        try:
            expect(poll(lambda: proc.poll() is None and self.wayland.window_rect(CAPTION), 30),
                   "no window to start with")
            killed = time.monotonic()
            self.wayland.kill()
            code = wait_exit(proc, 10)
            took = time.monotonic() - killed
            said = self.wayland.stderr_of(name).strip().splitlines()
            expect(code == 1, "exit code %s after the compositor was killed, not 1" % code)
            expect(took <= display_faults.LOST_DISPLAY_EXIT, "took %.2f s to end" % took)
            expect(len(said) == 1 and "lost the Wayland display" in said[0],
                   "stderr was %r, not one line naming the lost display" % said)
        finally:
            self.wayland.stop(proc)

    def case_same_as_windows_program(self):
        """One scenario (start, screenshots, a resize, Alt+F4) on both builds: the same facts."""
        exe = os.path.join(self.windows_build or "", "vintalume.exe")
        expect(self.windows_build and os.path.exists(exe), "no Windows build at %s" % exe)
        close = "exit code after a close request"
        # The client the window manager's frame leaves, as an earlier case found it.
        expect(self.wm_client, "no earlier case found the window manager's frame")
        native = scenario.run_scenario(self.start(), self.session.env, self.wm_client, self.assets,
                                       "same-native", self.save)
        native[close] = scenario.close_request_exit(self.start(), self.session.env,
                                                    self.session.display)
        wine = WineSession(os.path.join(self.artifacts, "wine"))
        try:
            wm = NativeSession(os.path.join(self.artifacts, "wine-wm"), display=wine.display)
            wm.start_wm()
            try:
                windows = scenario.run_scenario(wine.start(exe), wine.env, WINE_CLIENT,
                                                self.assets, "same-wine", self.save)
                windows[close] = scenario.close_request_exit(wine.start(exe), wine.env,
                                                             wine.display)
            finally:
                wm.close()
        finally:
            wine.close()
        print("  native:  %s" % native)
        print("  Windows: %s" % windows)
        differ = [k for k in sorted(set(native) | set(windows)) if native.get(k) != windows.get(k)]
        expect(not differ, "the builds differ in: %s" % ", ".join(
            "%s (native %r, Windows %r)" % (k, native.get(k), windows.get(k)) for k in differ))
        # Agreeing is not enough: both must show what the program shows.
        for build, facts in (("native", native), ("Windows", windows)):
            wrong = [k for k, v in SCENARIO_MUST_SEE.items() if facts.get(k) != v]
            expect(not wrong, "the %s program: %s" % (build, ", ".join(
                "%s is %r, not %r" % (k, facts.get(k), SCENARIO_MUST_SEE[k]) for k in wrong)))


BARE_CASES = ["case_window_caption_size_icon", "case_animation_and_alt_f4",
              "case_close_request_with_arguments", "case_no_display",
              "case_disk_audio_repeats_the_clip", "case_missing_bitmaps_boxes",
              "case_x_server_killed", "case_window_destroyed_by_another_client",
              "case_window_destroyed_under_openbox", "case_boxes_destroyed_under_openbox",
              "case_sound_server_stopped_at_start", "case_sound_comes_back_after_a_server_restart",
              "case_no_thread_for_sound", "case_huge_resize"]
WAYLAND_CASES = ["case_wayland_window_shows", "case_wayland_cannot_show",
                 "case_wayland_compositor_killed"]  # the last one ends the compositor
WM_CASES = ["case_outer_window_is_what_the_program_asks", "case_resize_followed",
            "case_minimise_and_restore", "case_maximise_and_restore",
            "case_same_as_windows_program"]


def main():
    argv = sys.argv[1:]
    only = None
    if "--only" in argv:
        at = argv.index("--only")
        only = argv[at + 1].split(",") if at + 1 < len(argv) else [""]
        del argv[at:at + 2]
    if len(argv) < 2:
        print(__doc__)
        return 2
    unplaced = unplaced_cases(Cases, BARE_CASES, WM_CASES, WAYLAND_CASES)
    if unplaced:
        print("FAIL setup: %s" % "; ".join(unplaced))
        return 1
    build_dir, res_dir = argv[0], argv[1]
    windows_build = argv[2] if len(argv) > 2 else None
    artifacts = argv[3] if len(argv) > 3 else os.path.join(build_dir, "native-e2e")
    asan_build = argv[4] if len(argv) > 4 else None

    def chosen(names):
        return [n for n in names if only is None or any(o in n for o in only)]

    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    cases = Cases(build_dir, res_dir, windows_build, artifacts, asan_build)
    tally = Tally()

    if chosen(BARE_CASES + WM_CASES):
        cases.session = NativeSession(os.path.join(artifacts, "x"))
        try:
            print("Xvfb on %s" % cases.session.display, flush=True)
            for name in chosen(BARE_CASES):
                tally.run(cases, name)
            if chosen(WM_CASES):
                cases.session.start_wm()
            for name in chosen(WM_CASES):
                tally.run(cases, name)
        finally:
            cases.session.close()
    if chosen(WAYLAND_CASES):
        try:
            cases.wayland = WaylandSession(os.path.join(artifacts, "wayland"))
        except Exception as e:
            print("FAIL wayland: the compositor did not start: %s" % e)
            tally.failed += 1
        else:
            try:
                for name in chosen(WAYLAND_CASES):
                    tally.run(cases, name)
            finally:
                cases.wayland.close()
    if chosen(["high_density"]):
        high_density.run(tally, cases.binary, os.path.join(build_dir, "tests", "e2e", "native",
                                                           "vintalume_no101_103"),
                         res_dir, artifacts)
    for module in (other_clients, display_limits):
        if chosen([module.__name__.rsplit(".", 1)[1]] + module.CASES):
            module.run(tally, cases.binary, cases.asan_binary, res_dir, artifacts, only)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
