#!/usr/bin/python3
"""The Windows program's tests: its file and resource table, then the program itself running
under Wine inside Xvfb, compared pixel for pixel with pictures composed from the asset files.

Usage, from the repository's root: python3 -m tests.e2e.windows.run BUILD_DIR RES_DIR
                                       [--artifacts DIR] [--only NAME]

BUILD_DIR is the windows preset's build folder: vintalume.exe, and under tests/e2e/windows the test
builds that leave out bitmaps and the probe. Prints one line per case and closes with
'N passed, N failed'; exits non-zero if any case failed.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time

import numpy as np

from tests.e2e.common import reference, watching, xgrab, xwin
from tests.e2e.common.cases import Failure, Tally, case_names, expect, unplaced_cases
from tests.e2e.common.waiting import poll, stop, wait_exit
from tests.e2e.common.wine_session import WineSession
from tests.e2e.windows import pe_resources

ERROR_RE = r"^Error$"
CLIENT = (312, 723)  # the client area of a 320 x 750 window under Wine's frame metrics
OUTER = (320, 750)
BOX_TEXT = {101: "Can't find the tile bitmap!", 103: "Can't find the tile bitmap2!"}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "msvcrt.dll"}
# The PE header's DllCharacteristics the program is linked with.
PE_HARDENING = ((0x0040, "DYNAMIC_BASE"), (0x0100, "NX_COMPAT"),
                (0x8000, "TERMINAL_SERVER_AWARE"))
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000
WS_MAXIMIZE = 0x01000000
WS_MINIMIZE = 0x20000000
WS_CLIPSIBLINGS = 0x04000000  # added by the system to every top-level window

# How long to wait for things that take a moment, generous for a slow two-core machine.
WINDOW_TIMEOUT = 60
EXIT_TIMEOUT = 30
# Holding a creation-time box this long lets about 30 ticks run inside it; far fewer would show
# that they did not advance the animation.
BOX_HOLD = 3.0
BOX_HOLD_TICKS = 10




def wave_samples(riff):
    """The bytes of the "data" chunk of a RIFF WAVE file."""
    expect(riff[:4] == b"RIFF" and riff[8:12] == b"WAVE", "loop.wav is not a RIFF WAVE file")
    at = 12
    while at + 8 <= len(riff):
        size = struct.unpack_from("<I", riff, at + 4)[0]
        if riff[at:at + 4] == b"data":
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise Failure("loop.wav has no data chunk")


class ReferenceChecks:
    """Checks of the test's own reference, not of the program: what the cases below rely on."""

    def __init__(self, assets):
        self.assets = assets

    def case_states_distinct(self):
        """With all three pictures, every one of the 105 states looks different at the client
        size, so that a screenshot names its state."""
        states = reference.States(self.assets, *CLIENT)
        expect(states.distinct(), "two of the 105 states compose to the same picture, "
               "so a screenshot cannot name its state")


class Cases:
    def __init__(self, build_dir, res_dir, artifact_dir):
        self.build_dir = build_dir
        self.res_dir = res_dir
        self.artifacts = artifact_dir
        self.session = None
        self.assets = reference.load_assets(res_dir)
        self._states = {}

    # ---- helpers ----------------------------------------------------------------------------

    def exe(self, variant=None):
        if variant is None:
            return os.path.join(self.build_dir, "vintalume.exe")
        return os.path.join(self.build_dir, "tests", "e2e", "windows", "vintalume_%s.exe" % variant)

    def probe(self, *args):
        return self.session.run([os.path.join(self.build_dir, "tests", "e2e", "windows",
                                              "vl_wine_probe.exe")] + list(args))

    def window_facts(self):
        rc, out = self.probe("window")
        if rc != 0:
            return None
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def boxes(self):
        _, out = self.probe("boxes")
        return [line for line in out.splitlines() if line.startswith("owner=")]

    def states(self, omitted=()):
        key = tuple(sorted(omitted))
        if key not in self._states:
            names = {101: "strip", 102: "mask", 103: "backdrop"}
            assets = {k: v for k, v in self.assets.items()
                      if k not in {names[i] for i in omitted}}
            self._states[key] = reference.States(assets, *CLIENT)
        return self._states[key]

    def save(self, shot, name):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def wait_main_window(self, proc):
        return watching.wait_main_window(proc, self.session.env, WINDOW_TIMEOUT)

    def watch_animation(self, wid, states, tag, crop=None, shoot=None):
        """Screenshots at several moments; each must be one of the states. Returns their states."""
        return watching.watch(wid, self.session.env, states, tag, self.save, WINDOW_TIMEOUT,
                              crop=crop, shoot=shoot)

    def close_and_check_exit(self, proc, tag):
        code = wait_exit(proc, EXIT_TIMEOUT)
        expect(code is not None, "%s: the program was still running %d s after the close"
               % (tag, EXIT_TIMEOUT))
        expect(code == 0, "%s: exit code %d, not 0" % (tag, code))

    def check_main_window(self, wid):
        x, y, w, h, viewable = xwin.geometry(wid, self.session.env)
        expect((w, h) == CLIENT, "the window's X client area is %dx%d, not %dx%d"
               % (w, h, CLIENT[0], CLIENT[1]))
        facts = self.window_facts()
        expect(facts is not None, "the probe finds no window of class 'Window Class'")
        expect(facts["outer"] == "%dx%d" % OUTER, "outer size %s, not %dx%d" % ((facts["outer"],) + OUTER))
        expect(facts["client"] == "%dx%d" % CLIENT, "client size %s" % facts["client"])
        style = int(facts["style"], 16)
        expect(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS) == WS_OVERLAPPEDWINDOW,
               "window style 0x%08x is not WS_OVERLAPPEDWINDOW" % style)
        expect(int(facts["class_style"], 16) == 3, "class style %s, not CS_HREDRAW|CS_VREDRAW"
               % facts["class_style"])
        expect(facts["menu"] == "0", "the window has a menu")

    # ---- cases ------------------------------------------------------------------------------

    def case_executable_format(self):
        """PE32, GUI subsystem 6.0, importing the five system DLLs and no other, its header asking
        for address randomisation, no execution from data and no terminal-server shims."""
        for variant in (None, "no101", "no103", "no101_103", "no102"):
            exe = self.exe(variant)
            r = subprocess.run(["i686-w64-mingw32-objdump", "-p", exe], capture_output=True,
                               text=True)
            expect(r.returncode == 0, "objdump failed on %s" % exe)
            out = r.stdout
            expect(re.search(r"^Magic\s+010b\s+\(PE32\)", out, re.M), "%s is not PE32" % exe)
            expect(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", out, re.M),
                   "%s is not a GUI program" % exe)
            expect(re.search(r"^MajorSubsystemVersion\s+6$", out, re.M) and
                   re.search(r"^MinorSubsystemVersion\s+0$", out, re.M),
                   "%s is not linked for subsystem 6.0" % exe)
            dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", out)}
            expect(dlls == SYSTEM_DLLS, "%s imports %s, not %s" % (exe, sorted(dlls),
                                                                  sorted(SYSTEM_DLLS)))
            m = re.search(r"^DllCharacteristics\s+([0-9a-fA-F]+)$", out, re.M)
            flags = int(m.group(1), 16) if m else 0
            missing = [name for bit, name in PE_HARDENING if not flags & bit]
            expect(not missing, "%s's header lacks %s" % (exe, ", ".join(missing)))


    def case_stack_cookies(self):
        """The program's own functions check stack cookies: in the link map's cross references,
        objects of app/ and render/ call the stack protector's failure."""
        path = os.path.join(self.build_dir, "vintalume.map")
        expect(os.path.exists(path), "no link map at %s" % path)
        with open(path, errors="replace") as f:
            text = f.read()
        m = re.search(r"^_*stack_chk_fail\s+(\S+)\n((?:[ \t]+\S+\n)*)", text, re.M)
        expect(m, "nothing defines or calls ___stack_chk_fail")
        defined, callers = m.group(1), m.group(2).split()
        expect("stack_cookie" in defined, "___stack_chk_fail comes from %s" % defined)
        program = [c for c in callers if re.search(r"(app|render)/\w+\.cpp\.obj$", c)]
        expect(program, "no object of the program calls ___stack_chk_fail: %s" % callers)
        print("  called from %s" % ", ".join(sorted(os.path.basename(c) for c in program)))

    def case_resource_table(self):
        """The six resources, each as its file in res/, in each build."""
        for variant, omitted in ((None, ()), ("no101", (101,)), ("no103", (103,)),
                                 ("no101_103", (101, 103)), ("no102", (102,))):
            with open(self.exe(variant), "rb") as f:
                faults = pe_resources.check(f.read(), self.res_dir, omitted)
            expect(not faults, "; ".join(faults))

    def case_resource_check_finds_faults(self):
        """The table check itself: a changed byte, a missing or an extra resource are reported."""
        with open(self.exe(), "rb") as f:
            data = bytearray(f.read())
        strip = self.assets_bytes("frame_strip.bmp")[14 + 1064:14 + 1064 + 64]
        at = bytes(data).find(strip)
        expect(at > 0, "the frame strip's pixels were not found in the executable")
        data[at] ^= 0x01
        faults = pe_resources.check(bytes(data), self.res_dir)
        expect(any("101 differs" in f for f in faults), "a changed pixel went unnoticed: %s" % faults)
        with open(self.exe("no102"), "rb") as f:
            faults = pe_resources.check(f.read(), self.res_dir)
        expect(any("102 is missing" in f for f in faults), "a missing bitmap went unnoticed")
        with open(self.exe(), "rb") as f:
            faults = pe_resources.check(f.read(), self.res_dir, omitted=(103,))
        expect(any("103 is not one of" in f for f in faults), "an extra bitmap went unnoticed")

    def assets_bytes(self, name):
        with open(os.path.join(self.res_dir, name), "rb") as f:
            return f.read()

    def case_runs_and_closes_with_alt_f4(self):
        proc = self.session.start(self.exe())
        try:
            wid = self.wait_main_window(proc)
            self.check_main_window(wid)
            seen = self.watch_animation(wid, self.states(), "alt-f4")
            expect(not self.boxes(), "a message box is open: %s" % self.boxes())
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "alt+F4")
            print("  states seen: %s" % seen)
        finally:
            stop(proc)

    def case_close_request_with_arguments(self):
        """A window manager's close request ends it with 0; arguments change nothing."""
        proc = self.session.start(self.exe(), ["--ignored", "arguments"])
        try:
            wid = self.wait_main_window(proc)
            self.check_main_window(wid)
            self.watch_animation(wid, self.states(), "close-request")
            xwin.request_close(wid, self.session.display)
            self.close_and_check_exit(proc, "close request")
        finally:
            stop(proc)

    def case_drawn_frame_unmanaged(self):
        """With Wine drawing the frame itself: the outer size on screen, and the client area in it."""
        self.session.set_managed(False)
        proc = self.session.start(self.exe())
        try:
            wid = self.wait_main_window(proc)
            x, y, w, h, _ = xwin.geometry(wid, self.session.env)
            expect((w, h) == OUTER, "the window is %dx%d on screen, not %dx%d" % ((w, h) + OUTER))
            facts = self.window_facts()
            expect(facts is not None, "the probe finds no window")
            cx, cy = (int(v) for v in facts["client_offset"].split(","))
            self.watch_animation(wid, self.states(), "unmanaged", crop=(cx, cy) + CLIENT)
            self.save(xwin.capture(wid, self.session.env), "wine-window.png")
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "unmanaged alt+F4")
        finally:
            stop(proc)
            self.session.set_managed(True)

    def case_maximised_by_show_command(self):
        """Started maximised, it opens maximised, and the picture follows the larger client:
        the backdrop alone right of the strip, white where the backdrop and the strip end."""
        self.session.set_managed(False)  # so that Wine itself maximises the window
        proc = self.session.start("start", ["/wait", "/max", "/unix", self.exe()])
        try:
            wid = self.wait_main_window(proc)
            facts = poll(lambda: (lambda f: f if f and f["client"] != "%dx%d" % CLIENT else None)(
                self.window_facts()), WINDOW_TIMEOUT)
            expect(facts, "the window kept its normal size: %s" % self.window_facts())
            style = int(facts["style"], 16)
            expect(style & WS_MAXIMIZE, "the window style 0x%08x lacks WS_MAXIMIZE" % style)
            width, height = (int(v) for v in facts["client"].split("x"))
            expect(width > 600 and height > CLIENT[1],
                   "the maximised client is only %dx%d" % (width, height))
            x, y, _, _, _ = xwin.geometry(wid, self.session.env)
            cx, cy = (int(v) for v in facts["client_offset"].split(","))
            crop = (x + cx, y + cy, width, height)
            states = reference.States(self.assets, width, height)
            self.watch_animation(wid, states, "maximised",
                                 shoot=lambda: xwin.capture("root", self.session.env, crop))
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "maximised alt+F4")
        finally:
            stop(proc)
            self.session.set_managed(True)

    def case_minimised_by_show_command_then_restored(self):
        """Started minimised, it opens minimised with an empty client, keeps ticking without
        harm, and once restored draws its picture again."""
        proc = self.session.start("start", ["/wait", "/min", "/unix", self.exe()])
        try:
            # Between its creation and the show command the window exists, hidden and of its
            # normal size: judge it once shown, from a look taken after that.
            shown = poll(lambda: (self.window_facts() or {}).get("visible") == "1",
                         WINDOW_TIMEOUT)
            expect(shown, "no main window shown within %d s" % WINDOW_TIMEOUT)
            facts = self.window_facts()
            style = int(facts["style"], 16)
            expect(style & WS_MINIMIZE, "the window style 0x%08x lacks WS_MINIMIZE" % style)
            expect(facts["client"] == "0x0", "the minimised client is %s" % facts["client"])
            time.sleep(0.5)  # a few ticks over the empty back buffer
            expect(proc.poll() is None, "the program ended while minimised")
            rc, _ = self.probe("restore")
            expect(rc == 0, "the probe could not restore the window")
            restored = poll(lambda: (self.window_facts() or {}).get("client") == "%dx%d" % CLIENT,
                            WINDOW_TIMEOUT)
            expect(restored, "the restored client is not %dx%d" % CLIENT)
            wid = self.wait_main_window(proc)
            self.watch_animation(wid, self.states(), "restored")
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "restored alt+F4")
        finally:
            stop(proc)

    def case_follows_a_resize(self):
        """After a size change the picture is composed for the new client: the backdrop alone
        right of the strip, white below the backdrop and where the strip ends."""
        outer, client = (520, 330), (512, 303)
        proc = self.session.start(self.exe())
        try:
            wid = self.wait_main_window(proc)
            rc, _ = self.probe("resize", str(outer[0]), str(outer[1]))
            expect(rc == 0, "the probe could not resize the window")
            resized = poll(lambda: xwin.geometry(wid, self.session.env)[2:4] == client,
                           WINDOW_TIMEOUT)
            expect(resized, "the X window is %dx%d after the resize, not %dx%d"
                   % (xwin.geometry(wid, self.session.env)[2:4] + client))
            facts = self.window_facts()
            expect(facts["client"] == "%dx%d" % client, "client %s after the resize"
                   % facts["client"])
            self.watch_animation(wid, reference.States(self.assets, *client), "resized")
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "resized alt+F4")
        finally:
            stop(proc)

    def case_loop_sound_plays_whole_and_repeats(self):
        """The sound reaching the audio device is the clip of res/loop.wav from its first sample,
        over and over. ALSA is pointed, for this run only, at a device that writes to a file."""
        clip = wave_samples(self.assets_bytes("loop.wav"))
        home = os.path.join(self.artifacts, "sound-home")
        os.makedirs(home, exist_ok=True)
        out = os.path.join(home, "played.raw")
        asoundrc = os.path.join(home, ".asoundrc")
        with open(asoundrc, "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n'
                    '  format "raw"\n}\npcm.null { type null }\n' % out)
        # ALSA's whole configuration for this run: the machine's own may load plugins for a
        # sound server (PulseAudio's, where it is installed) that 32-bit Wine cannot load,
        # and then ALSA knows no default device at all.
        proc = self.session.start(self.exe(),
                                  extra_env={"HOME": home, "ALSA_CONFIG_PATH": asoundrc})
        try:
            wid = self.wait_main_window(proc)
            # The null device takes samples as fast as they come, so this is quick.
            played = poll(lambda: os.path.exists(out) and os.path.getsize(out) >= 3 * len(clip),
                          WINDOW_TIMEOUT)
            expect(played, "%d bytes of sound in %d s, fewer than three clips"
                   % (os.path.getsize(out) if os.path.exists(out) else 0, WINDOW_TIMEOUT))
            xwin.press(wid, ["alt+F4"], self.session.env)
            self.close_and_check_exit(proc, "sound alt+F4")
        finally:
            stop(proc)
        with open(out, "rb") as f:
            sound = f.read()
        expected = clip * 3
        if sound[:len(expected)] != expected:
            first = next((i for i, (x, y) in enumerate(zip(sound, expected)) if x != y),
                         min(len(sound), len(expected)))
            raise Failure("the first %d bytes played are not the clip three times over (first "
                          "difference at byte %d of %d played)" % (len(expected), first, len(sound)))

    def case_first_tick_after_a_resize_draws_over_the_new_bitmap(self):
        """The tick right after a size change composes over the new back buffer as created,
        which Wine fills with zeros: black wherever the figure is not."""
        env = self.session.env
        sizes = [((420, 330), (412, 303)), ((460, 360), (452, 333))]
        transients = {client: reference.States(self.assets, *client,
                                               d0=np.zeros((client[1], client[0], 3), np.uint8))
                      for _, client in sizes}
        proc = self.session.start(self.exe())
        # The picture lasts one tick: screenshots a few milliseconds each see it, where
        # ImageMagick's, a tenth of a second and more on a busy machine, mostly miss it.
        grabber = xgrab.Grabber(self.session.display)
        try:
            wid = self.wait_main_window(proc)
            caught = None
            # Try a few size changes, watching closely after each.
            for attempt in range(10):
                outer, client = sizes[attempt % 2]
                rc, _ = self.probe("resize", str(outer[0]), str(outer[1]))
                expect(rc == 0, "the probe could not resize the window")
                end = time.monotonic() + 1.0
                while time.monotonic() < end and not caught:
                    shot = grabber.grab(wid)
                    if shot is not None and shot.shape[:2] == (client[1], client[0]):
                        found = transients[client].match(shot)
                        if found:
                            caught = (client, found[0])
                    time.sleep(0.01)
                if caught:
                    break
            expect(caught, "in 10 size changes no screenshot showed a frame composed over the "
                   "new, black back buffer")
            print("  caught at %dx%d, state %d, after %d size changes"
                  % (caught[0] + (caught[1], attempt + 1)))
            xwin.press(wid, ["alt+F4"], env)
            self.close_and_check_exit(proc, "after resizes alt+F4")
        finally:
            grabber.close()
            stop(proc)

    def missing(self, variant, omitted):
        """Boxes for a missing 101 and 103 only, in that order; then it animates what it has."""
        env = self.session.env
        proc = self.session.start(self.exe(variant))
        try:
            answered = set()
            for bitmap in (101, 103):
                if bitmap not in omitted:
                    continue
                text = BOX_TEXT[bitmap]
                box = poll(lambda: self.boxes() or (proc.poll() is not None and ["ended"]),
                           WINDOW_TIMEOUT)
                expect(box and box != ["ended"], "no 'Error' box for bitmap %d within %d s"
                       % (bitmap, WINDOW_TIMEOUT))
                expect(box == ["owner=Vintalume.... texts=OK|%s" % text] or
                       box == ["owner=Vintalume.... texts=%s|OK" % text],
                       "for bitmap %d the boxes are %s, not one owned by the main window saying "
                       "%r with an OK button" % (bitmap, box, text))
                facts = self.window_facts()
                expect(facts is not None and facts["visible"] == "0",
                       "the main window is shown while a creation-time box is open")
                # The X side may still show the box answered before for a moment: pick the new one.
                wid = poll(lambda: [w for w in xwin.find_windows(ERROR_RE, env)
                                    if w not in answered], WINDOW_TIMEOUT)
                expect(wid, "the box for bitmap %d has no X window" % bitmap)
                self.save(xwin.capture(wid[0], env), "%s-box-%d.png" % (variant, bitmap))
                if variant == "no101":
                    time.sleep(BOX_HOLD)  # ticks keep coming while the box waits
                xwin.press(wid[0], ["Return"], env)
                answered.add(wid[0])
                gone = poll(lambda: self.boxes() != box, WINDOW_TIMEOUT)
                expect(gone, "the box for bitmap %d stayed after Enter" % bitmap)
            main = self.wait_main_window(proc)
            expect(not self.boxes(), "an unexpected box is open: %s" % self.boxes())
            seen = self.watch_animation(main, self.states(omitted), variant)
            if variant == "no101":
                # Without the backdrop test's box in the way, the state names the tick exactly.
                expect(seen[0] >= BOX_HOLD_TICKS,
                       "after holding the box for %g s the animation shows state %d: the ticks "
                       "during the box did not advance it" % (BOX_HOLD, seen[0]))
                print("  first state after holding the box %g s: %d" % (BOX_HOLD, seen[0]))
            expect(not self.boxes(), "a box opened while running: %s" % self.boxes())
            xwin.press(main, ["alt+F4"], env)
            self.close_and_check_exit(proc, variant)
        finally:
            stop(proc)

    def case_missing_101(self):
        self.missing("no101", (101,))

    def case_missing_103(self):
        self.missing("no103", (103,))

    def case_missing_101_and_103(self):
        self.missing("no101_103", (101, 103))

    def case_missing_102(self):
        self.missing("no102", (102,))


STATIC_CASES = ["case_executable_format", "case_stack_cookies", "case_resource_table",
                "case_resource_check_finds_faults"]
WINE_CASES = ["case_runs_and_closes_with_alt_f4", "case_close_request_with_arguments",
              "case_drawn_frame_unmanaged", "case_maximised_by_show_command",
              "case_minimised_by_show_command_then_restored", "case_follows_a_resize",
              "case_first_tick_after_a_resize_draws_over_the_new_bitmap",
              "case_loop_sound_plays_whole_and_repeats",
              "case_missing_101", "case_missing_103", "case_missing_101_and_103",
              "case_missing_102"]


def main():
    ap = argparse.ArgumentParser(description="The Windows program's tests under Wine.")
    ap.add_argument("build_dir")
    ap.add_argument("res_dir")
    ap.add_argument("--artifacts", help="where screenshots and logs go")
    ap.add_argument("--only", help="run only the cases whose name contains this")
    args = ap.parse_args()
    unplaced = unplaced_cases(Cases, STATIC_CASES, WINE_CASES)
    if unplaced:
        print("FAIL setup: %s" % "; ".join(unplaced))
        return 1
    build_dir, res_dir = args.build_dir, args.res_dir
    artifacts = args.artifacts or os.path.join(build_dir, "wine-artifacts")
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    static_cases = [c for c in STATIC_CASES if not args.only or args.only in c]
    wine_cases = [c for c in WINE_CASES if not args.only or args.only in c]
    cases = Cases(build_dir, res_dir, artifacts)
    tally = Tally()

    reference_checks = ReferenceChecks(cases.assets)
    for name in case_names(ReferenceChecks):
        if not args.only or args.only in name:
            tally.run(reference_checks, name, group="reference")
    for name in static_cases:
        tally.run(cases, name)
    if not wine_cases:
        return tally.close()
    try:
        started = time.monotonic()
        cases.session = WineSession(os.path.join(artifacts, "wine"))
        print("Wine prefix ready on display %s (%.1f s)"
              % (cases.session.display, time.monotonic() - started), flush=True)
    except Exception as e:
        tally.failed += len(wine_cases)
        print("FAIL Wine session could not start: %s" % e)
    else:
        try:
            for name in wine_cases:
                tally.run(cases, name)
        finally:
            cases.session.close()
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
