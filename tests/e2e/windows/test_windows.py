"""The Windows program's tests: its file and resource table, then the program itself running
under Wine inside Xvfb, compared pixel for pixel with pictures composed from the asset files.

From the repository's root: python3 -m pytest tests/e2e/windows [--windows-build DIR] [--res DIR]
[--artifacts DIR] [-k NAME]. The windows preset's build holds vintalume.exe, and under
tests/e2e/windows the test builds that leave out bitmaps and the probe."""
import os
import re
import struct
import time

import numpy as np
import pefile
import pytest

from harness import boxes, reference, watching, xgrab, xwin
from harness.cases import Failure, expect
from harness.sizes import OUTER, WINE_CLIENT as CLIENT
from harness.waiting import poll, running, wait_exit
from tests.e2e.windows import pe_resources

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
# The builds, by the bitmaps each leaves out.
VARIANTS = [(None, ()), ("no101", (101,)), ("no103", (103,)), ("no101_103", (101, 103)),
            ("no102", (102,))]

# How long to wait for things that take a moment, generous for a slow two-core machine.
WINDOW_TIMEOUT = 60
EXIT_TIMEOUT = 30
# Holding a creation-time box this long lets about 30 ticks run inside it; far fewer would show
# that they did not advance the animation.
BOX_HOLD = 3.0
BOX_HOLD_TICKS = 10


def exe_path(build, variant=None):
    if variant is None:
        return os.path.join(build, "vintalume.exe")
    return os.path.join(build, "tests", "e2e", "windows", "vintalume_%s.exe" % variant)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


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


class Program:
    """The Windows program under the run's Wine session, and what the cases ask of it."""

    def __init__(self, session, build, assets, artifacts):
        self.session = session
        self.build = build
        self.assets = assets
        self.artifacts = artifacts
        self._states = {}

    def exe(self, variant=None):
        return exe_path(self.build, variant)

    def start(self, variant=None, args=(), extra_env=None):
        return self.session.start(self.exe(variant), args, extra_env)

    def start_shown(self, how):
        """Started by Wine's 'start' with a show command (/max, /min)."""
        return self.session.start("start", ["/wait", how, "/unix", self.exe()])

    def probe(self, *args):
        return self.session.run([os.path.join(self.build, "tests", "e2e", "windows",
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
        path = os.path.join(self.artifacts, name)
        xwin.save_png(shot, path)
        return path

    def wait_main_window(self, proc):
        return watching.wait_main_window(proc, self.session.env, WINDOW_TIMEOUT)

    def watch(self, wid, states, tag, crop=None, shoot=None):
        """Screenshots at several moments; each must be one of the states. Returns their states."""
        return watching.watch(wid, self.session.env, states, tag, self.save, WINDOW_TIMEOUT,
                              crop=crop, shoot=shoot)

    def press(self, wid, keys):
        xwin.press(wid, keys, self.session.env)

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
        expect(facts["outer"] == "%dx%d" % OUTER,
               "outer size %s, not %dx%d" % ((facts["outer"],) + OUTER))
        expect(facts["client"] == "%dx%d" % CLIENT, "client size %s" % facts["client"])
        style = int(facts["style"], 16)
        expect(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS) == WS_OVERLAPPEDWINDOW,
               "window style 0x%08x is not WS_OVERLAPPEDWINDOW" % style)
        expect(int(facts["class_style"], 16) == 3, "class style %s, not CS_HREDRAW|CS_VREDRAW"
               % facts["class_style"])
        expect(facts["menu"] == "0", "the window has a menu")


@pytest.fixture
def win(wine, windows_build, assets, artifacts):
    return Program(wine, windows_build, assets, artifacts)


# ---- the test's own reference -------------------------------------------------------------

def test_reference_states_distinct(assets):
    """With all three pictures, every one of the 105 states looks different at the client size,
    so that a screenshot names its state."""
    expect(reference.States(assets, *CLIENT).distinct(), "two of the 105 states compose to the "
           "same picture, so a screenshot cannot name its state")


# ---- the executable -----------------------------------------------------------------------

@pytest.mark.parametrize("variant", [v for v, _ in VARIANTS],
                         ids=[v or "program" for v, _ in VARIANTS])
def test_executable_format(windows_build, variant):
    """PE32, GUI subsystem 6.0, importing the five system DLLs and no other, its header asking
    for address randomisation, no execution from data and no terminal-server shims."""
    exe = exe_path(windows_build, variant)
    pe = pefile.PE(exe)
    header = pe.OPTIONAL_HEADER
    expect(header.Magic == 0x10B, "%s is not PE32" % exe)
    expect(header.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
           "%s is not a GUI program" % exe)
    expect((header.MajorSubsystemVersion, header.MinorSubsystemVersion) == (6, 0),
           "%s is not linked for subsystem 6.0" % exe)
    dlls = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    expect(dlls == SYSTEM_DLLS, "%s imports %s, not %s" % (exe, sorted(dlls), sorted(SYSTEM_DLLS)))
    missing = [name for bit, name in PE_HARDENING if not header.DllCharacteristics & bit]
    expect(not missing, "%s's header lacks %s" % (exe, ", ".join(missing)))


def test_stack_cookies(windows_build):
    """The program's own functions check stack cookies: in the link map's cross references,
    objects of app/ and render/ call the stack protector's failure."""
    path = os.path.join(windows_build, "vintalume.map")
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


@pytest.mark.parametrize("variant,omitted", VARIANTS,
                         ids=[v or "program" for v, _ in VARIANTS])
def test_resource_table(windows_build, res_dir, variant, omitted):
    """The six resources, each as its file in res/, in each build."""
    faults = pe_resources.check(read_file(exe_path(windows_build, variant)), res_dir, omitted)
    expect(not faults, "; ".join(faults))


def test_resource_check_finds_faults(windows_build, res_dir):
    """The table check itself: a changed byte, a missing or an extra resource are reported."""
    data = bytearray(read_file(exe_path(windows_build)))
    strip = read_file(os.path.join(res_dir, "frame_strip.bmp"))[14 + 1064:14 + 1064 + 64]
    at = bytes(data).find(strip)
    expect(at > 0, "the frame strip's pixels were not found in the executable")
    data[at] ^= 0x01
    faults = pe_resources.check(bytes(data), res_dir)
    expect(any("101 differs" in f for f in faults), "a changed pixel went unnoticed: %s" % faults)
    faults = pe_resources.check(read_file(exe_path(windows_build, "no102")), res_dir)
    expect(any("102 is missing" in f for f in faults), "a missing bitmap went unnoticed")
    faults = pe_resources.check(read_file(exe_path(windows_build)), res_dir, omitted=(103,))
    expect(any("103 is not one of" in f for f in faults), "an extra bitmap went unnoticed")


# ---- the program under Wine ---------------------------------------------------------------

def test_runs_and_closes_with_alt_f4(win):
    with running(win.start()) as proc:
        wid = win.wait_main_window(proc)
        win.check_main_window(wid)
        seen = win.watch(wid, win.states(), "alt-f4")
        expect(not win.boxes(), "a message box is open: %s" % win.boxes())
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "alt+F4")
        print("  states seen: %s" % seen)


def test_close_request_with_arguments(win):
    """A window manager's close request ends it with 0; arguments change nothing."""
    with running(win.start(args=["--ignored", "arguments"])) as proc:
        wid = win.wait_main_window(proc)
        win.check_main_window(wid)
        win.watch(wid, win.states(), "close-request")
        xwin.request_close(wid, win.session.display)
        win.close_and_check_exit(proc, "close request")


def test_drawn_frame_unmanaged(win, unmanaged):
    """With Wine drawing the frame itself: the outer size on screen, and the client area in it."""
    with running(win.start()) as proc:
        wid = win.wait_main_window(proc)
        x, y, w, h, _ = xwin.geometry(wid, win.session.env)
        expect((w, h) == OUTER, "the window is %dx%d on screen, not %dx%d" % ((w, h) + OUTER))
        facts = win.window_facts()
        expect(facts is not None, "the probe finds no window")
        cx, cy = (int(v) for v in facts["client_offset"].split(","))
        win.watch(wid, win.states(), "unmanaged", crop=(cx, cy) + CLIENT)
        win.save(xwin.capture(wid, win.session.env), "wine-window.png")
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "unmanaged alt+F4")


def test_maximised_by_show_command(win, unmanaged):
    """Started maximised, it opens maximised, and the picture follows the larger client:
    the backdrop alone right of the strip, white where the backdrop and the strip end.
    Unmanaged, so that Wine itself maximises the window."""
    with running(win.start_shown("/max")) as proc:
        wid = win.wait_main_window(proc)
        facts = poll(lambda: (lambda f: f if f and f["client"] != "%dx%d" % CLIENT else None)(
            win.window_facts()), WINDOW_TIMEOUT)
        expect(facts, "the window kept its normal size: %s" % win.window_facts())
        style = int(facts["style"], 16)
        expect(style & WS_MAXIMIZE, "the window style 0x%08x lacks WS_MAXIMIZE" % style)
        width, height = (int(v) for v in facts["client"].split("x"))
        expect(width > 600 and height > CLIENT[1],
               "the maximised client is only %dx%d" % (width, height))
        x, y, _, _, _ = xwin.geometry(wid, win.session.env)
        cx, cy = (int(v) for v in facts["client_offset"].split(","))
        crop = (x + cx, y + cy, width, height)
        win.watch(wid, reference.States(win.assets, width, height), "maximised",
                  shoot=lambda: xwin.capture("root", win.session.env, crop))
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "maximised alt+F4")


def test_minimised_by_show_command_then_restored(win):
    """Started minimised, it opens minimised with an empty client, keeps ticking without
    harm, and once restored draws its picture again."""
    with running(win.start_shown("/min")) as proc:
        # Between its creation and the show command the window exists, hidden and of its
        # normal size: judge it once shown, from a look taken after that.
        shown = poll(lambda: (win.window_facts() or {}).get("visible") == "1", WINDOW_TIMEOUT)
        expect(shown, "no main window shown within %d s" % WINDOW_TIMEOUT)
        facts = win.window_facts()
        style = int(facts["style"], 16)
        expect(style & WS_MINIMIZE, "the window style 0x%08x lacks WS_MINIMIZE" % style)
        expect(facts["client"] == "0x0", "the minimised client is %s" % facts["client"])
        time.sleep(0.5)  # a few ticks over the empty back buffer
        expect(proc.poll() is None, "the program ended while minimised")
        rc, _ = win.probe("restore")
        expect(rc == 0, "the probe could not restore the window")
        restored = poll(lambda: (win.window_facts() or {}).get("client") == "%dx%d" % CLIENT,
                        WINDOW_TIMEOUT)
        expect(restored, "the restored client is not %dx%d" % CLIENT)
        wid = win.wait_main_window(proc)
        win.watch(wid, win.states(), "restored")
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "restored alt+F4")


def test_follows_a_resize(win):
    """After a size change the picture is composed for the new client: the backdrop alone
    right of the strip, white below the backdrop and where the strip ends."""
    outer, client = (520, 330), (512, 303)
    with running(win.start()) as proc:
        wid = win.wait_main_window(proc)
        rc, _ = win.probe("resize", str(outer[0]), str(outer[1]))
        expect(rc == 0, "the probe could not resize the window")
        resized = poll(lambda: xwin.geometry(wid, win.session.env)[2:4] == client,
                       WINDOW_TIMEOUT)
        expect(resized, "the X window is %dx%d after the resize, not %dx%d"
               % (xwin.geometry(wid, win.session.env)[2:4] + client))
        facts = win.window_facts()
        expect(facts["client"] == "%dx%d" % client, "client %s after the resize"
               % facts["client"])
        win.watch(wid, reference.States(win.assets, *client), "resized")
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "resized alt+F4")


def test_first_tick_after_a_resize_draws_over_the_new_bitmap(win):
    """The tick right after a size change composes over the new back buffer as created,
    which Wine fills with zeros: black wherever the figure is not."""
    sizes = [((420, 330), (412, 303)), ((460, 360), (452, 333))]
    transients = {client: reference.States(win.assets, *client,
                                           d0=np.zeros((client[1], client[0], 3), np.uint8))
                  for _, client in sizes}
    # The picture lasts one tick: screenshots a few milliseconds each see it, where
    # ImageMagick's, a tenth of a second and more on a busy machine, mostly miss it.
    grabber = xgrab.Grabber(win.session.display)
    try:
        with running(win.start()) as proc:
            wid = win.wait_main_window(proc)
            caught = None
            # Try a few size changes, watching closely after each.
            for attempt in range(10):
                outer, client = sizes[attempt % 2]
                rc, _ = win.probe("resize", str(outer[0]), str(outer[1]))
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
            win.press(wid, ["alt+F4"])
            win.close_and_check_exit(proc, "after resizes alt+F4")
    finally:
        grabber.close()


def test_loop_sound_plays_whole_and_repeats(win, res_dir):
    """The sound reaching the audio device is the clip of res/loop.wav from its first sample,
    over and over. ALSA is pointed, for this run only, at a device that writes to a file."""
    clip = wave_samples(read_file(os.path.join(res_dir, "loop.wav")))
    home = os.path.join(win.artifacts, "sound-home")
    os.makedirs(home, exist_ok=True)
    out = os.path.join(home, "played.raw")
    asoundrc = os.path.join(home, ".asoundrc")
    with open(asoundrc, "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n'
                '  format "raw"\n}\npcm.null { type null }\n' % out)
    # ALSA's whole configuration for this run: the machine's own may load plugins for a
    # sound server (PulseAudio's, where it is installed) that 32-bit Wine cannot load,
    # and then ALSA knows no default device at all.
    with running(win.start(extra_env={"HOME": home, "ALSA_CONFIG_PATH": asoundrc})) as proc:
        wid = win.wait_main_window(proc)
        # The null device takes samples as fast as they come, so this is quick.
        played = poll(lambda: os.path.exists(out) and os.path.getsize(out) >= 3 * len(clip),
                      WINDOW_TIMEOUT)
        expect(played, "%d bytes of sound in %d s, fewer than three clips"
               % (os.path.getsize(out) if os.path.exists(out) else 0, WINDOW_TIMEOUT))
        win.press(wid, ["alt+F4"])
        win.close_and_check_exit(proc, "sound alt+F4")
    sound = read_file(out)
    expected = clip * 3
    if sound[:len(expected)] != expected:
        first = next((i for i, (x, y) in enumerate(zip(sound, expected)) if x != y),
                     min(len(sound), len(expected)))
        raise Failure("the first %d bytes played are not the clip three times over (first "
                      "difference at byte %d of %d played)" % (len(expected), first, len(sound)))


@pytest.mark.parametrize("variant,omitted", VARIANTS[1:],
                         ids=[v.replace("no", "missing_") for v, _ in VARIANTS[1:]])
def test_missing_bitmaps(win, variant, omitted):
    """Boxes for a missing 101 and 103 only, in that order, owned by the main window, which is
    not shown while they are up; then it animates what it has."""
    expected = [bitmap for bitmap in (101, 103) if bitmap in omitted]

    def look(i, box, shot):
        bitmap, text = expected[i], BOX_TEXT[expected[i]]
        said = poll(win.boxes, WINDOW_TIMEOUT)
        expect(said == ["owner=Vintalume.... texts=OK|%s" % text] or
               said == ["owner=Vintalume.... texts=%s|OK" % text],
               "for bitmap %d the boxes are %s, not one owned by the main window saying "
               "%r with an OK button" % (bitmap, said, text))
        facts = win.window_facts()
        expect(facts is not None and facts["visible"] == "0",
               "the main window is shown while a creation-time box is open")
        win.save(shot, "%s-box-%d.png" % (variant, bitmap))
        if variant == "no101":
            time.sleep(BOX_HOLD)  # ticks keep coming while the box waits

    with running(win.start(variant)) as proc:
        boxes.answer_boxes(proc, win.session.env, ["enter"] * len(expected), look,
                           WINDOW_TIMEOUT)
        main = win.wait_main_window(proc)
        expect(not win.boxes(), "an unexpected box is open: %s" % win.boxes())
        seen = win.watch(main, win.states(omitted), variant)
        if variant == "no101":
            # Without the backdrop test's box in the way, the state names the tick exactly.
            expect(seen[0] >= BOX_HOLD_TICKS,
                   "after holding the box for %g s the animation shows state %d: the ticks "
                   "during the box did not advance it" % (BOX_HOLD, seen[0]))
            print("  first state after holding the box %g s: %d" % (BOX_HOLD, seen[0]))
        expect(not win.boxes(), "a box opened while running: %s" % win.boxes())
        win.press(main, ["alt+F4"])
        win.close_and_check_exit(proc, variant)
