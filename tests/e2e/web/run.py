#!/usr/bin/python3
"""The web page end to end: the WebAssembly build in Chromium, Firefox ESR and WebKitGTK, driven by
driver.mjs (puppeteer-core for the first two, Firefox over WebDriver BiDi; WebKitWebDriver with
MiniBrowser for the third, under an X server of the run's own), compared pixel for pixel with the
pictures composed from the asset files.

Usage, from the repository's root:
  python3 -m tests.e2e.web.run PAGE_DIR TEST_PAGE_DIR RES_DIR ARTIFACT_DIR [ENGINE ...]

PAGE_DIR holds the page as it ships, TEST_PAGE_DIR the test build without bitmaps 101 and 103;
both are served on 127.0.0.1 for the run by harness/web_pages.py. The engines (all three unless
named) run side by side where there are two cores an engine, one after another on fewer, each its
cases one after the other (VL_WEB_CASES, a regular expression, picks cases by name); each prints a
line per case, then the run closes with 'N passed, N failed' over all of them and exits non-zero
if any failed. A case that cannot run in an engine fails there, saying why; the two that rest on
what one engine alone has are named N/A elsewhere, with the reason (ONLY_IN).
"""
import base64
import gzip
import hashlib
import http.client
import json
import os
import re
import signal
import subprocess
import sys
import urllib.parse
import wave

import numpy as np
from PIL import Image

from harness import reference
from harness.cases import Failure, Tally, case_names, expect
from harness.pulse_session import PulseServer
from harness.page_server import POLICY, serve
from harness.sizes import NATIVE_CLIENT as CLIENT
from harness.web_pages import serve_pages
from harness.xsession import end, start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINES = ("chromium", "firefox", "webkit")

FRAME = (16, 39)           # the frame's width and height around the client
CAPTURE_EVERY = 15         # the driver reads the canvas back after every 15th put
DRIVER_TIMEOUT = 180
# What only one engine has: the cases that rest on it run there alone, and say so elsewhere.
ONLY_IN = {
    "case_ten_steps_a_second_in_virtual_time": ("chromium", "a virtual clock is Chromium's own (DevTools)"),
    "case_pixel_ratio_change_keeps_whole_device_pixels": (
        ("chromium", "firefox"), "WebKitGTK on X11 has one whole-number scale from its start; a zoom leaves "
        "the pixel ratio as it is"),
}
# What the page's server checks, the same whatever the engine: run once, with the first engine.
ENGINE_FREE = ("case_page_folder_holds_the_page_compressed", "case_server_sends_only_the_page_compressed",
               "case_page_has_no_inline_script_or_style")


def shot_of(capture):
    """A read-back canvas as height x width x 3."""
    raw = np.frombuffer(base64.b64decode(capture["data"]), np.uint8)
    rgba = raw.reshape(capture["h"], capture["w"], 4)
    return rgba[:, :, :3]


def expect_no_violations(audit, state):
    bad = ["%s (%s): %s" % (v["id"], v["impact"], ", ".join(v["nodes"])) for v in audit["violations"]]
    expect(not bad, "%s: the accessibility checker finds %s" % (state, "; ".join(bad)))


def clip_samples(res_dir):
    with wave.open(os.path.join(res_dir, "loop.wav"), "rb") as w:
        expect(w.getsampwidth() == 1 and w.getnchannels() == 1, "the clip is not 8-bit mono")
        return w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), np.uint8)


class Cases:
    def __init__(self, engine, page_dir, test_page_dir, res_dir, artifacts):
        self.engine = engine
        self.page_dir = page_dir
        self.test_page_dir = test_page_dir
        self.res_dir = res_dir
        self.artifacts = artifacts
        self.assets = reference.load_assets(res_dir)
        self._states = {}
        self._runs = {}
        self.server, self.base = serve_pages(page_dir, test_page_dir)
        self.env = dict(os.environ, VL_ENGINE=engine, VL_SHOTS=artifacts,
                        VL_FILE_URL="file://" + os.path.abspath(os.path.join(page_dir, "index.html")))
        self.closers = []
        if engine != "chromium":
            # A sound server of the run's own, so that every engine has a device to play on.
            pulse_dir = os.path.join(artifacts, "pulse")
            os.makedirs(pulse_dir, exist_ok=True)
            pulse = PulseServer(pulse_dir, rate=48000, channels=2, sample_format="s16le")
            self.closers.append(pulse.close)
            self.env.update(pulse.client_env())
        if engine == "webkit":
            log = open(os.path.join(artifacts, "xvfb.log"), "ab")
            xvfb, display = start_xvfb(log, screen="3200x2600x24")
            self.closers.append(lambda: (end(xvfb), log.close()))
            self.env.update(DISPLAY=display)

    def close(self):
        self.server.shutdown()
        for close in reversed(self.closers):
            close()

    def states(self, width, height, assets=None):
        key = (width, height, assets is None)
        if key not in self._states:
            self._states[key] = reference.States(assets or self.assets, width, height)
        return self._states[key]

    def drive(self, scenario):
        """Runs one of the driver's scenarios in this engine; its JSON result."""
        out = os.path.join(self.artifacts, "%s.json" % scenario)
        # In a session of its own: a driver that runs out of time goes with its browsers.
        p = subprocess.Popen(["node", os.path.join(HERE, "driver.mjs"), scenario, self.base, out],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env,
                             start_new_session=True)
        try:
            stdout, stderr = p.communicate(timeout=DRIVER_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            _, stderr = p.communicate()
            raise Failure("the driver took more than %d s in %s%s" % (DRIVER_TIMEOUT, scenario,
                                                                       ": " + stderr[-800:] if stderr else ""))
        r = subprocess.CompletedProcess(p.args, p.returncode, stdout, stderr)
        expect(r.returncode == 0, "the driver failed in %s: %s" % (scenario, (r.stderr or r.stdout)[-800:]))
        with open(out) as f:
            return json.load(f)

    def run_of(self, scenario):
        """The real-time or virtual-time run, driven once and shared by the cases that read it."""
        if scenario not in self._runs:
            self._runs[scenario] = self.drive(scenario)
        return self._runs[scenario]

    def state_of(self, capture, states, what):
        shot = shot_of(capture)
        found = states.match(shot)
        if not found:
            path = os.path.join(self.artifacts, "%s.rgb" % what)
            shot.tofile(path)
            n, diff = states.nearest(shot) if shot.shape == (states.height, states.width, 3) else (None, None)
            raise Failure("%s (%dx%d) is none of the 105 states at %dx%d (nearest %s, %s pixels differ; "
                          "saved %s)" % (what, capture["w"], capture["h"], states.width, states.height,
                                         n, diff, path))
        return found[0]

    def counted_steps(self, run, name):
        """(steps, seconds) from the first read-back to the last, each step checked: every read-back
        is one of the states and is as many steps on from the one before as puts were made."""
        caps = run["captures"]
        expect(len(caps) >= 3, "%s: only %d read-backs" % (name, len(caps)))
        states = self.states(*CLIENT)
        # The first put is the white client before the first tick: start from the second read-back.
        caps = [c for c in caps if c["index"] > 0]
        prev = None
        steps = 0
        for c in caps:
            s = self.state_of(c, states, "%s-put-%d" % (name, c["index"]))
            if prev is not None:
                moved = reference.steps_between(prev[1], s)
                puts = c["index"] - prev[0]["index"]
                expect(moved == puts, "%s: %d steps between puts %d and %d, which are %d puts apart"
                       % (name, moved, prev[0]["index"], c["index"], puts))
                steps += moved
            prev = (c, s)
        return steps, (caps[-1]["t"] - caps[0]["t"]) / 1000.0

    # ---- the running picture ----------------------------------------------------------------
    def case_every_picture_is_a_state_and_they_advance(self):
        for scenario in ("virtual", "run") if self.engine == "chromium" else ("run",):
            run = self.run_of(scenario)
            expect(not run["violations"], "%s: the policy refused %s" % (scenario, run["violations"]))
            steps, _ = self.counted_steps(run, scenario)
            expect(steps > 0, "%s: the picture never moved" % scenario)
            sizes = {(p["w"], p["h"]) for p in run["presents"]}
            expect(sizes == {CLIENT}, "%s: puts of sizes %s, not only %dx%d" % ((scenario, sizes) + CLIENT))

    def expect_rate(self, scenario, label, min_seconds, tolerance, goal):
        steps, seconds = self.counted_steps(self.run_of(scenario), scenario)
        expect(seconds >= min_seconds, "only %.2f s of %s between the first and last read-back"
               % (seconds, label))
        rate = steps / seconds
        print("  %s: %d steps in %.3f s = %.4f steps a second" % (label, steps, seconds, rate))
        expect(abs(rate - 10.0) <= tolerance, "%.4f steps a second, not %s" % (rate, goal))

    def case_ten_steps_a_second_in_virtual_time(self):
        self.expect_rate("virtual", "virtual time", 30.0, 0.02, "10.00 +- 0.02")

    def case_ten_steps_a_second_in_real_time(self):
        self.expect_rate("run", "real time", 9.0, 0.1, "within 1 % of 10")

    # ---- the frame ---------------------------------------------------------------------------
    def case_resize_maximise_minimise_followed(self):
        r = self.drive("placement")
        vw, vh = r["steps"][0]["geometry"]["desk"]
        resized = (CLIENT[0] + 96, CLIENT[1] - 311)
        expected = {"start": CLIENT, "resized": resized, "maximised": (vw - FRAME[0], vh - FRAME[1]),
                    "unmaximised": resized, "restored": resized}
        for s in r["steps"]:
            g = s["geometry"]
            expect(g is not None, "%s: no window on the page" % s["name"])
            if s["name"] == "minimised":
                expect(g["minimised"] and not g["clientShown"], "minimised: the client is still shown")
                expect(round(g["frame"][3]) == FRAME[1] - 8, "minimised: the frame is %g high, not its caption"
                       % g["frame"][3])
                expect(s["later"]["presents"] == g["presents"], "minimised: the page still put pictures")
                continue
            size = expected[s["name"]]
            expect(tuple(g["canvas"]) == size, "%s: the canvas is %dx%d, not %dx%d"
                   % ((s["name"],) + tuple(g["canvas"]) + size))
            expect([round(v) for v in g["client"][2:]] == list(size),
                   "%s: the client is laid out %gx%g, not %dx%d" % ((s["name"],) + tuple(g["client"][2:]) + size))
            if s["name"] == "maximised":
                expect([round(v) for v in g["frame"]] == [0, 0, vw, vh],
                       "maximised: the frame is at %s, not filling the %dx%d desk" % (g["frame"], vw, vh))
            expect((s["shot"]["w"], s["shot"]["h"]) == size, "%s: a picture of %dx%d, not %dx%d"
                   % ((s["name"], s["shot"]["w"], s["shot"]["h"]) + size))
            self.state_of(s["shot"], self.states(*size), s["name"])

    def case_each_pixel_is_whole_device_pixels(self):
        r = self.drive("pixel_ratio")
        for s in r["seen"]:
            ratio = s["ratio"]
            expect(abs(s["seen"] - ratio) < 1e-6, "asked for ratio %g, the page has %g" % (ratio, s["seen"]))
            per_pixel = max(1, round(ratio))
            want = [CLIENT[0] * per_pixel, CLIENT[1] * per_pixel]
            expect(tuple(s["canvas"]) == CLIENT, "at ratio %g the canvas is %s, not the client" % (ratio, s["canvas"]))
            # Layout keeps sizes in 64ths of a CSS pixel: within a tenth of a device pixel is exact.
            expect(all(abs(v - w) < 0.1 for v, w in zip(s["device"], want)),
                   "at ratio %g the client covers %s device pixels, not %s" % (ratio, s["device"], want))
            expect(s["rendering"] == "pixelated", "at ratio %g the canvas is drawn %s" % (ratio, s["rendering"]))
            self.state_of(s["shot"], self.states(*CLIENT), "ratio-%g" % ratio)

    def case_closing_ends_with_exit_code_0(self):
        for scenario in ("close_box", "alt_f4"):
            r = self.drive(scenario)
            expect(r["code"] == 0, "%s: exit code %d, not 0" % (scenario, r["code"]))
            expect("exit code 0" in r["text"], "%s: the page says %r" % (scenario, r["text"]))
            expect(r["windows"] == 0, "%s: the window is still on the page" % scenario)

    # ---- sound -------------------------------------------------------------------------------
    def case_audio_is_the_clip_repeated(self):
        rate, clip = clip_samples(self.res_dir)
        r = self.drive("audio")
        if all(state == "suspended" for state in r["before"]["states"]):
            expect(r["before"]["buffers"] == 0, "%d buffers started before any gesture"
                   % r["before"]["buffers"])
        else:
            print("  the browser let the page play before a gesture: %s" % r["before"]["states"])
        expect(len(r["contexts"]) == 1, "%d audio contexts, not one" % len(r["contexts"]))
        expect(r["rendered"] is not None and r["starts"], "nothing was scheduled after the sound control")
        expect(r["contexts"][0]["rate"] == rate, "the context plays at %d Hz, not the clip's %d"
               % (r["contexts"][0]["rate"], rate))
        expect(r["rendered"]["offFrame"] < 1e-3, "a buffer starts %.4f of a frame off a whole frame"
               % r["rendered"]["offFrame"])
        got = np.frombuffer(base64.b64decode(r["rendered"]["samples"]), np.uint8)
        expect(len(got) > 2 * len(clip), "only %d samples rendered" % len(got))
        # Where in the clip the page started: the program's clock then, counted from its open.
        expect(len(r["opens"]) == 1, "the program opened %d streams, not one" % len(r["opens"]))
        if r["from"]:
            gap = r["starts"][r["from"]]["when"] - r["starts"][r["from"] - 1]["when"]
            print("  the engine's clock stood at %.3f s for the first %d buffers, then leapt: the schedule "
                  "resumes %.3f s on; mixed from there" % (r["starts"][0]["currentTime"], r["from"], gap))
        first = r["starts"][r["from"]]
        seconds = (first["called"] - r["opens"][0]) / 1000.0 + first["when"] - first["currentTime"]
        predicted = int(round(seconds * rate)) % len(clip)
        # Every place in the clip the rendering could have started from, then those from which all
        # of it is the clip repeated, without a sample dropped or added at any seam.
        looped = np.concatenate([clip, clip])
        heads = [o for o in range(len(clip)) if np.array_equal(looped[o:o + 64], got[:64])]
        expect(heads, "the first rendered samples are nowhere in the clip")
        whole = [o for o in heads if np.array_equal(np.resize(looped[o:o + len(clip)], len(got)), got)]
        if not whole:
            want = np.resize(looped[heads[0]:heads[0] + len(clip)], len(got))
            bad = np.nonzero(want != got)[0]
            raise Failure("the rendering is not the clip repeated: %d of %d samples differ, the first at %d"
                          % (len(bad), len(got), bad[0]))
        distance = min(min(abs(o - predicted), len(clip) - abs(o - predicted)) for o in whole)
        print("  %d samples rendered; they start %d samples into the clip, %d from the program's clock"
              % (len(got), min(whole, key=lambda o: abs(o - predicted)), distance))
        # The context's clock moves in steps of its render quanta (512 frames have been seen), so
        # the two clocks agree to within a few of those: half a tick.
        expect(distance <= rate // 20, "the sound starts %d samples from where the program's clock has it"
               % distance)

    # ---- loading, failing, ending --------------------------------------------------------------
    def case_loading_shows_the_frame_where_the_window_comes(self):
        r = self.drive("loading")
        p, w = r["placeholder"], r["program"]
        expect(p["frame"] is not None and p["loading"] == "Loading...",
               "while loading the page shows %s, not a frame saying Loading..." % p["loading"])
        expect([round(v) for v in p["frame"]] == [round(v) for v in w["frame"]],
               "the loading frame is at %s, the window then at %s" % (p["frame"], w["frame"]))
        expect(r["left"] == 0 and w["loading"] is None, "the loading frame or its text stays after the first picture")
        expect_no_violations(r["audit"], "while loading")

    def case_failures_say_what_failed_and_what_to_do(self):
        r = self.drive("failures")
        # What each message must say, in a visitor's words, and what it must not (the engine's own).
        want = {"wasm-404": ["could not be loaded", "404", "Try again"],
                "wasm-html": ["something else in place of the program", "error page", "Try again"],
                "glue-404": ["could not be loaded", "script", "Try again"],
                "no-wasm": ["security policy", "wasm-unsafe-eval", "Try again"],
                "file": ["python3 -m http.server", "http://127.0.0.1:8080/", os.path.abspath(self.page_dir),
                         "Try again"]}
        raw = re.compile(r"CompileError|WebAssembly\.(compile|instantiate)|Refused to|magic|Check the connection",
                         re.I)
        seen = {s["name"] for s in r["seen"]}
        expect(seen == set(want) | {"noscript"}, "the driver saw %s" % sorted(seen))
        for s in r["seen"]:
            if s["name"] == "noscript":
                expect("turn JavaScript on" in s["text"], "without JavaScript the page reads %r" % s["text"][:200])
                continue
            expect(s["shown"] and s["inside"], "%s: the message is not shown inside the page" % s["name"])
            for word in want[s["name"]]:
                expect(word in s["text"], "%s: the message %r does not say %r" % (s["name"], s["text"], word))
            expect(not raw.search(s["text"]), "%s: the message gives the engine's words: %r" % (s["name"], s["text"]))
            expect(s["tryAgain"] is not None, "%s: no Try again button is shown" % s["name"])
            expect(s["windows"] == 0, "%s: a window or the loading frame is left on the page" % s["name"])
            expect(s["title"] == "Vintalume (could not start)", "%s: the tab reads %r" % (s["name"], s["title"]))
            if "audit" in s:
                expect_no_violations(s["audit"], "after %s" % s["name"])

    def case_try_again_starts_it_once_the_fault_is_gone(self):
        r = self.drive("try_again")
        expect("could not be loaded" in r["failed"]["text"], "the first load says %r" % r["failed"]["text"])
        now = r["now"]
        expect(now["frame"] is not None and not now["problemShown"] and now["title"] == "Vintalume",
               "after Try again: window %s, the message shown %s, the tab %r"
               % (now["frame"], now["problemShown"], now["title"]))
        expect(r["shot"] is not None, "no picture after Try again")
        self.state_of(r["shot"], self.states(*CLIENT), "tried-again")

    def case_start_again_after_the_end(self):
        r = self.drive("again")
        expect(r["first"]["code"] == 0 and r["second"]["code"] == 0, "exit codes %d and %d, not 0"
               % (r["first"]["code"], r["second"]["code"]))
        c = r["closed"]
        expect(not c["sound"]["shown"], "the sound control is still there after the end")
        expect(c["again"], "no Start again button after the end")
        w = r["restarted"]
        expect(w["frame"] is not None and not w["again"] and w["sound"]["shown"],
               "after Start again: window %s, Start again shown %s, sound control shown %s"
               % (w["frame"], w["again"], w["sound"]["shown"]))
        expect(r["sameDocument"], "Start again reloaded the page")
        expect(r["status"] == "", "the page still says %r after starting again" % r["status"])
        expect(r["closed"]["title"] == "Vintalume (ended, exit code 0)" and r["restarted"]["title"] == "Vintalume",
               "the tab reads %r when closed and %r when started again"
               % (r["closed"]["title"], r["restarted"]["title"]))
        expect(r["shot"] is not None, "no picture after starting again")
        self.state_of(r["shot"], self.states(*CLIENT), "started-again")

    # ---- the window on every screen ----------------------------------------------------------
    def case_whole_frame_inside_or_scrolled_to(self):
        r = self.drive("fit")
        for s in r["seen"]:
            g, d = s["placed"], s["scrolled"]
            vw, vh = g["client_area"]
            bar = g["bar"]
            fx, fy, fw, fh = g["frame"]
            expect(fx >= 0 and fy >= 0, "%s: the frame starts at %g,%g, off the page" % (s["name"], fx, fy))
            expect(fx + fw <= vw + 0.5, "%s: the frame's right edge at %g is past %d" % (s["name"], fx + fw, vw))

            def clear(rect, name):
                x, y, w, h = rect
                side = bar[3] >= vh - 1  # the bar beside the desk, or under it
                limit_x = bar[0] if side else vw
                limit_y = vh if side else bar[1]
                expect(x + w <= limit_x + 0.5 and y + h <= limit_y + 0.5 and x >= 0 and y >= 0,
                       "%s: %s %s is not inside the %dx%d viewport clear of the bar %s"
                       % (s["name"], name, rect, vw, vh, bar))
            if s["name"] in ("1366x768", "1920x1080"):
                clear(g["frame"], "the frame")
                expect(g["page"] == g["client_area"], "%s: the page scrolls (%s)" % (s["name"], g["page"]))
            else:
                # Taller than the desk: the caption is on screen, the rest a scroll away.
                clear(g["caption"], "the caption")
                expect(d["scroll"][1] > 0, "%s: the page does not scroll" % s["name"])
                clear(d["corner"], "the sizing corner, scrolled to,")
                expect(abs(d["frame"][1] + d["frame"][3] - (d["corner"][1] + d["corner"][3])) < 1,
                       "%s: the frame's bottom is not where its corner is" % s["name"])
            per = max(1, round(g["ratio"]))
            expect([round(v * g["ratio"]) for v in g["client"][2:]] == [g["canvas"][0] * per, g["canvas"][1] * per],
                   "%s: the client is %s CSS pixels for a %s canvas at ratio %g"
                   % (s["name"], g["client"][2:], g["canvas"], g["ratio"]))

    def case_window_follows_the_browser_window(self):
        r = self.drive("follow")
        steps = {s["name"]: s for s in r["steps"]}
        for name in ("maximised 700x500", "maximised 1920x1080"):
            g = steps[name]
            bar = g["bar"]
            vw, vh = g["client_area"]
            desk = (vw - bar[2], vh) if bar[3] >= vh - 1 else (vw, vh - bar[3])
            expect(g["maximised"] and [round(v) for v in g["frame"]] == [0, 0, desk[0], desk[1]],
                   "%s: the frame is %s, not the %dx%d desk" % (name, g["frame"], desk[0], desk[1]))
            want = (desk[0] - FRAME[0], desk[1] - FRAME[1])
            expect(tuple(g["canvas"]) == want, "%s: the program's client is %s, not %s" % (name, g["canvas"], want))
            for b in g["buttons"]:
                expect(b[0] + b[2] <= desk[0] + 0.5, "%s: a caption button at %s is off the desk" % (name, b))
        g = steps["restored 1920x1080"]
        before = tuple(steps["start 700x500"]["canvas"])
        expect(tuple(g["canvas"]) == before, "restored: the client is %s, not %s" % (g["canvas"], before))
        g = steps["narrowed to 1366x768"]
        bar = g["bar"]
        fx, fy, fw, fh = g["frame"]
        expect(fx >= 0 and fy >= 0 and fx + fw <= bar[0] + 0.5 and fy + fh <= g["client_area"][1] + 0.5,
               "a window dragged to the corner is at %s when the browser window narrows to 1366x768, not on "
               "the desk" % g["frame"])
        g = steps["dragged up and left"]
        cx, cy, cw, ch = g["caption"]
        expect(cy >= 0, "the caption was dragged to %g, above the page" % cy)
        expect(cx + cw >= 48, "only %g pixels of the caption are left on the desk" % (cx + cw))

    def case_pixel_ratio_change_keeps_whole_device_pixels(self):
        r = self.drive("ratio_change")
        for s in r["seen"]:
            per = max(1, round(s["ratio"]))
            want = [CLIENT[0] * per, CLIENT[1] * per]
            expect(tuple(s["canvas"]) == CLIENT, "at %g the canvas is %s" % (s["ratio"], s["canvas"]))
            expect(all(abs(v - w) < 0.1 for v, w in zip(s["device"], want)),
                   "after a change to ratio %g the client covers %s device pixels, not %s"
                   % (s["ratio"], s["device"], want))
            expect(all(abs(v - round(v)) < 0.1 for v in s["at"]),
                   "at %g the client starts at %s device pixels, between two" % (s["ratio"], s["at"]))
            expect(s["shot"] is not None, "no picture after the change to %g" % s["ratio"])
            self.state_of(s["shot"], self.states(*CLIENT), "ratio-change-%g" % s["ratio"])

    # ---- touch, keys, names ------------------------------------------------------------------
    def case_first_tap_starts_the_sound_and_the_control_toggles_it(self):
        r = self.drive("touch")
        b, t = r["before"], r["tapped"]
        expect(all(c == "suspended" for c in b["contexts"]) and b["buffers"] == 0 and b["pressed"] == "false",
               "before any tap: contexts %s, %d buffers, control %r pressed %s"
               % (b["contexts"], b["buffers"], b["control"], b["pressed"]))
        expect(t["contexts"] == ["running"] and t["buffers"] > 0,
               "after the first tap the sound is %s with %d buffers" % (t["contexts"], t["buffers"]))
        expect(t["control"] == "Sound" and t["pressed"] == "true", "after the first tap the control reads %r, "
               "pressed %s" % (t["control"], t["pressed"]))
        expect((r["off"]["control"], r["off"]["pressed"], r["off"]["contexts"]) == ("Sound", "false", ["suspended"]),
               "the control's first tap left %s" % r["off"])
        expect((r["on"]["control"], r["on"]["pressed"], r["on"]["contexts"]) == ("Sound", "true", ["running"]),
               "the control's second tap left %s" % r["on"])
        moved = [r["dragged"]["frame"][k] - r["start"]["frame"][k] for k in (0, 1)]
        expect([round(v) for v in moved] == [24, 60], "a finger moved the caption 24,60; the window moved %s" % moved)

    def case_keys_stay_the_browsers_and_need_the_focus(self):
        r = self.drive("keys")
        expect(r["tabbed"]["buffers"] == 0 and "running" not in r["tabbed"]["contexts"],
               "Tab and an arrow key started the sound: %s" % r["tabbed"])
        expect(r["entered"]["contexts"] == ["running"], "Enter did not start the sound: %s" % r["entered"])
        expect(r["order"] == ["Window menu", "Minimise", "Maximise"], "Tab from the window goes to %s" % r["order"])
        expect(r["maximised"]["maximised"] and r["maximised"]["focused"] == "Restore",
               "Enter on the maximise box: maximised %s, the focus on %r"
               % (r["maximised"]["maximised"], r["maximised"]["focused"]))
        expect(not r["restored"]["maximised"] and r["restored"]["focused"] == "Maximise",
               "Enter on Restore: maximised %s, the focus on %r" % (r["restored"]["maximised"], r["restored"]["focused"]))
        names = [(m["name"], m["disabled"]) for m in r["menu"]]
        expect(names == [("Restore", True), ("Move", False), ("Size", False), ("Minimise", False),
                         ("Maximise", False), ("Close", False)] and r["menu"][1]["focused"],
               "Alt+Space opens %s, not the window's menu with the focus on Move" % r["menu"])
        start, moved = r["restored"]["frame"], r["moved"]["frame"]
        expect([round(moved[0] - start[0]), round(moved[1] - start[1])] == [24, 8] and moved[2:] == start[2:],
               "Move and three steps right, one down, took the window from %s to %s" % (start, moved))
        want = (CLIENT[0] - 16, CLIENT[1] + 8)
        expect(tuple(r["sized"]["canvas"]) == want, "Size, two steps narrower and one taller, left a client of %s, "
               "not %s" % (r["sized"]["canvas"], want))
        expect(r["shot"] is not None, "no picture after the size")
        self.state_of(r["shot"], self.states(*want), "sized-by-keys")
        expect([round(v) for v in r["escaped"]["frame"][:2]] == [round(v) for v in r["sized"]["frame"][:2]],
               "Escape left the window at %s, not back at %s" % (r["escaped"]["frame"], r["sized"]["frame"]))
        expect("vl-window" in (r["focusedFirst"] or ""), "the window does not have the focus after a click on it")
        taken = ["%s%s%s" % ("Ctrl+" if k["ctrl"] else "", "Alt+" if k["alt"] else "", k["code"])
                 for k in r["pressed"] if k["prevented"]]
        expect(not taken, "the page took the browser's keys %s" % taken)
        expect(r["unfocused"]["running"] and not r["unfocused"]["prevented"],
               "Alt+F4 with the focus on the desk reached the program (%s)" % r["unfocused"])
        expect(r["exit"]["code"] == 0, "Alt+F4 on the focused window: exit code %d" % r["exit"]["code"])

    def case_names_headings_and_no_violations_in_every_state(self):
        r = self.drive("names")
        for state, got in r["states"].items():
            expect_no_violations(got, state)
            expect(got["headings"] == ["Vintalume"], "%s: the page's headings are %s" % (state, got["headings"]))
        named = {state: {(n["role"], n["name"]) for n in got["named"]} for state, got in r["states"].items()}

        def has(state, role, name):
            expect((role, name) in named[state], "%s: no %s named %r (%s)"
                   % (state, role, name, sorted(named[state])[:40]))
        for role, name in (("dialog", "Vintalume...."), ("button", "Window menu"), ("button", "Minimise"),
                           ("button", "Maximise"), ("button", "Close"), ("button", "Sound")):
            has("normal", role, name)
        sound = {state: [n["pressed"] for n in got["named"] if n["name"] == "Sound"] for state, got in r["states"].items()}
        expect((sound["normal"], sound["maximised"], sound["sound off"]) == (["false"], ["true"], ["false"]),
               "the sound control is pressed %s before the first click, %s after it and %s once turned off"
               % (sound["normal"], sound["maximised"], sound["sound off"]))
        renamed = {n[1] for got in named.values() for n in got if "Sound" in n[1] or "sound" in n[1]} - {"Sound"}
        expect(not renamed, "the sound control is also named %s" % sorted(renamed))
        imgs = [n[1] for n in named["normal"] if n[0] == "img"]
        expect(any("dog" in n for n in imgs), "the client's text alternative is %s" % imgs)
        has("maximised", "button", "Restore")
        has("minimised", "button", "Restore")
        has("closed", "button", "Start again")
        expect(r["states"]["closed"]["title"] == "Vintalume (ended, exit code 0)"
               and r["states"]["started again"]["title"] == "Vintalume",
               "the tab reads %r closed and %r started again" % (r["states"]["closed"]["title"],
                                                                  r["states"]["started again"]["title"]))
        with open(os.path.join(self.res_dir, "vintalume.ico"), "rb") as f:
            icon, got = f.read(), base64.b64decode(r["icon"]["data"])
            expect(got == icon, "the favicon %s (%d bytes) is not the program's icon (%d bytes)"
                   % (r["icon"]["href"], len(got), len(icon)))
        expect("dog" in r["about"] and len(r["about"]) > 40, "the page text is %r" % r["about"])

    def case_reduced_motion_starts_minimised(self):
        r = self.drive("reduced_motion")
        f = r["folded"]
        expect(r["asked"], "the engine was not asked for less motion")
        expect(f["minimised"], "with less motion asked for the window starts %s" % ("maximised" if f["maximised"]
                                                                                       else "normal"))
        expect(r["later"]["presents"] == f["presents"], "the folded window's picture was put %d times"
               % (r["later"]["presents"] - f["presents"]))
        expect(not r["restored"]["minimised"] and r["shot"] is not None, "restoring it shows no picture")
        self.state_of(r["shot"], self.states(*CLIENT), "reduced-motion-restored")

    # ---- what is served ----------------------------------------------------------------------
    def case_page_folder_holds_the_page_compressed(self):
        names = sorted(os.listdir(self.page_dir))
        hashed = [n for n in names if re.match(r"^(vintalume|page)\.[0-9a-f]{16}\.(js|css|wasm)$", n)]
        kinds = sorted(re.sub(r"\.[0-9a-f]{16}\.", ".*.", n) for n in hashed)
        expect(kinds == ["page.*.css", "page.*.js", "vintalume.*.js", "vintalume.*.wasm"],
               "the hashed files are %s" % hashed)
        files = ["index.html", "sw.js", "manifest.webmanifest", "vintalume.ico"] + hashed
        allowed = set(files) | {f + ".gz" for f in files} | {f + ".br" for f in files} | {"icon-192.png", "icon-512.png"}
        expect(set(names) <= allowed, "the page folder also holds %s" % sorted(set(names) - allowed))
        total = 0
        for name in files:
            with open(os.path.join(self.page_dir, name), "rb") as f:
                data = f.read()
            with open(os.path.join(self.page_dir, name + ".gz"), "rb") as f:
                packed = f.read()
            expect(gzip.decompress(packed) == data, "%s.gz is not %s" % (name, name))
            if name in hashed:
                expect(hashlib.sha256(data).hexdigest()[:16] == name.split(".")[1],
                       "%s is not named by the hash of its bytes" % name)
            if name not in ("vintalume.ico", "manifest.webmanifest", "sw.js"):
                total += len(packed)
        with open(os.path.join(self.page_dir, "index.html")) as f:
            page = f.read()
        for name in hashed:
            expect(name in page, "index.html does not name %s" % name)
        with open(os.path.join(self.page_dir, "sw.js")) as f:
            worker = f.read()
        for name in hashed + ["./", "vintalume.ico", "manifest.webmanifest", "icon-192.png", "icon-512.png"]:
            expect('"%s"' % name in worker, "the service worker does not keep %s" % name)
        with open(os.path.join(self.page_dir, "manifest.webmanifest")) as f:
            manifest = json.load(f)
        expect(manifest["display"] == "standalone" and manifest["name"] == "Vintalume"
               and manifest["theme_color"] and manifest["background_color"],
               "the manifest is %s" % manifest)
        for icon in manifest["icons"]:
            with Image.open(os.path.join(self.page_dir, icon["src"])) as im:
                expect("%dx%d" % im.size == icon["sizes"], "%s is %s, not %s" % (icon["src"], im.size, icon["sizes"]))
        expect(sorted(i["sizes"] for i in manifest["icons"]) == ["192x192", "512x512"],
               "the manifest's icons are %s" % manifest["icons"])
        print("  the page weighs %d bytes gzipped" % total)
        expect(total <= 150 * 1024, "the page weighs %d bytes gzipped, more than 150 KiB" % total)

    def case_page_has_no_inline_script_or_style(self):
        with open(os.path.join(self.page_dir, "index.html")) as f:
            page = f.read()
        scripts = re.findall(r"<script\b([^>]*)>(.*?)</script>", page, re.S)
        expect(scripts and all("src=" in attrs and not body.strip() for attrs, body in scripts),
               "the page has inline script: %s" % [b[:60] for _, b in scripts if b.strip()])
        expect("<style" not in page and not re.search(r"\sstyle=", page), "the page has inline style")
        expect(not re.search(r"\son[a-z]+=", page), "the page has an inline handler")

    def case_server_sends_only_the_page_compressed(self):
        # The shipping server, as scripts/web.sh runs it.
        server, base = serve(self.page_dir)
        host = urllib.parse.urlsplit(base).netloc

        def get(path, headers=None):
            c = http.client.HTTPConnection(host, timeout=10)
            c.request("GET", path, headers=headers or {})
            r = c.getresponse()
            body = r.read()
            c.close()
            return r.status, dict((k.lower(), v) for k, v in r.getheaders()), body
        try:
            wasm_name = next(n for n in os.listdir(self.page_dir) if n.endswith(".wasm"))
            with open(os.path.join(self.page_dir, wasm_name), "rb") as f:
                wasm = f.read()
            status, h, body = get("/" + wasm_name, {"Accept-Encoding": "gzip, deflate"})
            expect(status == 200 and h.get("content-encoding") == "gzip" and gzip.decompress(body) == wasm,
                   "the .wasm asked for gzip came %d, %s, %d bytes" % (status, h.get("content-encoding"), len(body)))
            expect(h.get("content-type") == "application/wasm", "the .wasm is sent as %s" % h.get("content-type"))
            expect(h.get("cache-control") == "public, max-age=31536000, immutable",
                   "the .wasm is cached %r" % h.get("cache-control"))
            status, h, body = get("/" + wasm_name)
            expect(status == 200 and "content-encoding" not in h and body == wasm, "the .wasm without compression")
            if os.path.exists(os.path.join(self.page_dir, wasm_name + ".br")):
                status, h, _ = get("/" + wasm_name, {"Accept-Encoding": "gzip, br"})
                expect(h.get("content-encoding") == "br", "a browser taking br gets %s" % h.get("content-encoding"))
            with open(os.path.join(self.page_dir, "index.html"), "rb") as f:
                page = f.read()
            status, h, body = get("/")
            expect(status == 200 and body == page, "/ answers %d, %d bytes, not the page" % (status, len(body)))
            expect(h.get("cache-control") == "no-cache" and h.get("etag"),
                   "the page is sent with cache %r and tag %r" % (h.get("cache-control"), h.get("etag")))
            expect(h.get("content-security-policy") == POLICY, "the page's policy is %r" % h.get("content-security-policy"))
            status, h2, body = get("/", {"If-None-Match": h["etag"]})
            expect(status == 304 and not body, "the page asked again with its tag answers %d, %d bytes"
                   % (status, len(body)))
            status, _, _ = get("/", {"If-None-Match": '"another"'})
            expect(status == 200, "the page asked with another tag answers %d" % status)
            for path in ("/" + wasm_name + ".gz", "/../index.html", "/%2e%2e/CMakeCache.txt", "/vintalume.html",
                         "/test-page-no101_103/index.html", "/.ninja_log", "/vintalume.0123456789abcdef.js"):
                status, _, body = get(path)
                expect(status == 404, "%s answers %d (%d bytes), not 404" % (path, status, len(body)))
        finally:
            server.shutdown()

    def case_installable_offline_and_a_repeat_visit_costs_one_answer(self):
        r = self.drive("offline")
        expect(r["kept"], "no service worker took the page")
        answers = r["repeat"]["answers"]
        print("  the repeat visit: answers %s, %d bytes from the server" % (answers, r["repeat"]["sent"]))
        asked = sorted({path for _, path in answers})
        expect(asked and set(asked) <= {"/", "/sw.js"}, "the repeat visit asked for %s, not only the page "
               "(and the worker's check)" % asked)
        if self.engine == "webkit":
            # WebKitGTK under its WebDriver asks for both again without a validator: they come whole.
            expect(r["repeat"]["sent"] < 8192, "the repeat visit took %d bytes" % r["repeat"]["sent"])
        else:
            expect(all(a[0] == 304 for a in answers), "the repeat visit was answered %s, not with 304" % answers)
            expect(r["repeat"]["sent"] < 2048, "the repeat visit took %d bytes" % r["repeat"]["sent"])
        o = r["offline"]
        expect(o["opened"] and o["frame"] is not None, "with the network off the page shows %r, window %s"
               % (o["problem"], o["frame"]))
        expect(not r["during"]["answers"], "the server answered %s while it was off" % r["during"]["answers"])

    def case_hidden_tab_draws_nothing_and_resumes_at_the_step(self):
        r = self.drive("hidden")
        expect(not r["before"]["hidden"] and r["away"]["hidden"], "the page was hidden %s, then %s"
               % (r["before"]["hidden"], r["away"]["hidden"]))
        expect(r["later"]["presents"] == r["away"]["presents"], "the hidden page put %d pictures in a second"
               % (r["later"]["presents"] - r["away"]["presents"]))
        expect(r["later"]["buffers"] > r["away"]["buffers"], "the sound stopped while the page was hidden")
        expect(not r["back"]["hidden"] and r["back"]["after"] < 150,
               "shown again, the first picture came after %.0f ms" % r["back"]["after"])
        expect(r["shot"] is not None, "no picture once shown again")
        self.state_of(r["shot"], self.states(*CLIENT), "shown-again")

    # ---- the test build without the frame strip and the backdrop -------------------------------
    def case_missing_bitmaps_boxes_in_order(self):
        r = self.drive("boxes")
        expect_no_violations(r["seen"][0]["audit"], "with a message box")
        texts = ["Can't find the tile bitmap!", "Can't find the tile bitmap2!"]
        expect([b["text"] for b in r["seen"]] == texts, "boxes said %r, not %r"
               % ([b["text"] for b in r["seen"]], texts))
        for b in r["seen"]:
            expect(b["caption"] == "Error", "a box captioned %r" % b["caption"])
            expect(b["count"] == 1, "%d boxes at once" % b["count"])
            expect(b["covered"], "the box does not cover the page")
            expect(not b["mainShown"], "the main window is shown while a creation-time box is open")
        # Without those two pictures the client is black but for its corner pixel, which tells
        # the step when the backdrop is at its start; so a run of puts tells where the
        # animation stood when it came on screen.
        assets = {k: v for k, v in self.assets.items() if k == "mask"}
        states = self.states(*CLIENT, assets=assets)
        pictures = [reference.compose(assets, n, *CLIENT) for n in range(reference.STATES)]
        # The first tick composes over the new back buffer, which nothing has cleared: black.
        black = np.zeros((CLIENT[1], CLIENT[0], 3), np.uint8)
        firsts = [reference.compose(assets, n, *CLIENT, d0=black) for n in range(reference.STATES)]
        shots = [shot_of(c) for c in r["captures"]]
        white = np.full_like(shots[0], 255)
        while shots and np.array_equal(shots[0], white):
            shots.pop(0)  # the client as it is shown, before the first tick
        expect(len(shots) >= 20, "only %d pictures after the boxes" % len(shots))
        for k, shot in enumerate(shots[1:], 1):
            expect(states.match(shot), "picture %d after the boxes is none of the states" % k)
        # A tick that changes nothing puts nothing, so from one picture to the next the
        # animation steps as many states as ticks (100 ms) passed between them, give or take
        # the page's timer.
        puts = r["captures"][len(r["captures"]) - len(shots):]

        def steps_from(n):
            at = n
            for k in range(1, len(shots)):
                ticks = (puts[k]["t"] - puts[k - 1]["t"]) / 100.0
                near = sorted({max(1, round(ticks) + j) for j in (-1, 0, 1)}, key=lambda d: abs(d - ticks))
                step = next((d for d in near
                             if np.array_equal(shots[k], pictures[(at + d) % reference.STATES])), None)
                if step is None:
                    return False
                at += step
            return True
        # The page puts what was drawn once the program waits; on a busy machine a second tick
        # may come due before that, and the first picture put is then a steady one.
        starts = [n for n in range(reference.STATES)
                  if (np.array_equal(shots[0], firsts[n]) or np.array_equal(shots[0], pictures[n]))
                  and steps_from(n)]
        expect(starts, "the pictures after the boxes do not step one state a tick")
        boxes = r["boxes"]
        expect(len(boxes) == 2 and None not in [b["gone"] for b in boxes]
               and boxes[0]["gone"] <= boxes[1]["shown"],
               "the boxes came and went at %s, not two one after the other" % boxes)
        # Timed by the page's clock as each box comes and goes: the driver learns of them later.
        first = r["presents"][len(r["captures"]) - len(shots)]["t"]
        ticks = (first - boxes[0]["shown"]) / 100.0
        after = (first - boxes[-1]["gone"]) / 100.0

        def short(n, t):
            """How many ticks step n falls short of t (mod 15), from -7.5 to 7.5."""
            return (t - n + 7.5) % 15 - 7.5
        print("  %.1f ticks from the first box to the first picture (%.1f from the last answer), which is step %s"
              " (mod 15), %s short" % (ticks, after, sorted({n % 15 for n in starts}),
                                       sorted({round(short(n, ticks), 1) for n in starts})))
        # The first tick draws step 0 and the page puts a tick's picture within a tick: the step
        # falls 1 to 2 short of the ticks since the timer started, just before the first box. A
        # busy machine skips ticks held back more than a period (a few more short), or runs a
        # second tick before the page puts anything (one less). A clock stopped under the boxes
        # would leave the step as short of the ticks since the last answer instead, which the
        # hold keeps at least a tick outside those bounds as long as it is 22 to 27 ticks.
        hold = ticks - after
        expect(22 <= hold <= 27, "the boxes were up %.1f ticks, not 22 to 27: the step after so "
               "long or so short a hold cannot tell ticks under the boxes from none" % hold)
        near = [n for n in starts if -1 <= short(n, ticks) <= 4.5]
        expect(near, "the first picture is step %s (mod 15), %s short of the %.1f ticks that fell "
               "under the boxes" % (sorted({n % 15 for n in starts}),
                                    sorted({round(short(n, ticks), 1) for n in starts}), ticks))
        expect(r["exit"]["code"] == 0, "exit code %d after Alt+F4" % r["exit"]["code"])


def run_engine(engine, page_dir, test_page_dir, res_dir, artifacts, with_engine_free):
    """Runs one engine's cases in this process; the exit code."""
    os.makedirs(artifacts, exist_ok=True)
    tally = Tally()
    cases = None
    try:
        cases = Cases(engine, page_dir, test_page_dir, res_dir, artifacts)
    except Exception as e:  # noqa: BLE001 - a setting that cannot start fails the run, said so
        print("FAIL %s: setup: %s" % (engine, e))
        tally.failed += 1
    try:
        picked = re.compile(os.environ.get("VL_WEB_CASES", ""))
        for name in case_names(Cases) if cases else []:
            if (name in ENGINE_FREE and not with_engine_free) or not picked.search(name):
                continue
            only = ONLY_IN.get(name)
            if only and engine not in (only[0] if isinstance(only[0], tuple) else (only[0],)):
                # Said, and counted apart: no case is left out without a word.
                print("N/A %s: %s: %s" % (engine, name[5:], only[1]))
                tally.not_applicable = getattr(tally, "not_applicable", 0) + 1
                continue
            tally.run(cases, name, engine)
    finally:
        if cases:
            cases.close()
    if getattr(tally, "not_applicable", 0):
        print("%s: %d cases not applicable (named above)" % (engine, tally.not_applicable))
    return tally.close()


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    page_dir, test_page_dir, res_dir, artifacts = sys.argv[1:5]
    engines = sys.argv[5:] or list(ENGINES)
    unknown = [e for e in engines if e not in ENGINES]
    if unknown:
        print("no engine %s (the engines: %s)" % (", ".join(unknown), ", ".join(ENGINES)))
        return 2
    for d in (page_dir, test_page_dir):
        if not os.path.exists(os.path.join(d, "index.html")):
            print("FAIL setup: no index.html in %s" % d)
            print("0 passed, 1 failed")
            return 1
    if len(engines) == 1:
        return run_engine(engines[0], page_dir, test_page_dir, res_dir, artifacts,
                          os.environ.get("VL_WEB_ENGINE_FREE", "1") == "1")
    # The engines side by side, each in a process of its own, where there are cores for them (the
    # cases keep time in real time); one after another on fewer. Their lines as each ends.
    side_by_side = len(os.sched_getaffinity(0)) >= 2 * len(engines)
    procs = []
    for k, engine in enumerate(engines):
        env = dict(os.environ, VL_WEB_ENGINE_FREE="1" if k == 0 else "")
        procs.append((engine, lambda engine=engine, env=env: subprocess.Popen(
            [sys.executable, "-m", "tests.e2e.web.run", page_dir, test_page_dir, res_dir,
             os.path.join(artifacts, engine), engine], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, env=env)))
    if side_by_side:
        procs = [(engine, start()) for engine, start in procs]
    print("the engines %s: %s" % ("side by side" if side_by_side else "one after another", ", ".join(engines)),
          flush=True)
    passed = failed = 0
    for engine, p in procs:
        if not side_by_side:
            p = p()
        out, _ = p.communicate()
        print(out, end="", flush=True)
        last = re.findall(r"^(\d+) passed, (\d+) failed$", out, re.M)
        if not last or p.returncode not in (0, 1):
            print("FAIL %s: the engine's run ended with %s and no closing line" % (engine, p.returncode))
            failed += 1
            continue
        passed += int(last[-1][0])
        failed += int(last[-1][1])
    print("artifacts in %s" % artifacts)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
