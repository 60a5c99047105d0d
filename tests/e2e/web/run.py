#!/usr/bin/python3
"""The web page end to end: the WebAssembly build in headless Chromium, driven by driver.mjs
(puppeteer-core), compared pixel for pixel with the pictures composed from the asset files.

Usage, from the repository's root: python3 -m tests.e2e.web.run PAGE_DIR TEST_PAGE_DIR RES_DIR [ARTIFACT_DIR]

PAGE_DIR holds the page as it ships (vintalume.html/.js/.wasm/.ico and their .gz/.br), TEST_PAGE_DIR
the test build without bitmaps 101 and 103; each is served on 127.0.0.1 for the run as
harness/page_server.py serves it. Prints one line per case and closes with 'N passed, N failed'; exits
non-zero if any failed.
"""
import base64
import gzip
import http.client
import json
import os
import subprocess
import sys
import tempfile
import urllib.parse
import wave

import numpy as np

from harness import reference
from harness.cases import Failure, Tally, case_names, expect
from harness.page_server import serve
from harness.sizes import NATIVE_CLIENT as CLIENT

HERE = os.path.dirname(os.path.abspath(__file__))

FRAME = (16, 39)           # the frame's width and height around the client
CAPTURE_EVERY = 15         # the driver reads the canvas back after every 15th put
DRIVER_TIMEOUT = 120


def shot_of(capture):
    """A read-back canvas as height x width x 3."""
    raw = np.frombuffer(base64.b64decode(capture["data"]), np.uint8)
    rgba = raw.reshape(capture["h"], capture["w"], 4)
    return rgba[:, :, :3]


def clip_samples(res_dir):
    with wave.open(os.path.join(res_dir, "loop.wav"), "rb") as w:
        expect(w.getsampwidth() == 1 and w.getnchannels() == 1, "the clip is not 8-bit mono")
        return w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), np.uint8)


class Cases:
    def __init__(self, page_dir, test_page_dir, res_dir, artifacts):
        self.page_dir = page_dir
        self.test_page_dir = test_page_dir
        self.res_dir = res_dir
        self.artifacts = artifacts
        self.assets = reference.load_assets(res_dir)
        self._states = {}
        self._runs = {}
        self.server, self.base = serve(page_dir)
        self.test_server, self.test_base = serve(test_page_dir)

    def close(self):
        self.server.shutdown()
        self.test_server.shutdown()

    def states(self, width, height, assets=None):
        key = (width, height, assets is None)
        if key not in self._states:
            self._states[key] = reference.States(assets or self.assets, width, height)
        return self._states[key]

    def drive(self, scenario, url=None):
        """Runs one of the driver's scenarios on a page (the shipping one unless `url`); its JSON result."""
        out = os.path.join(self.artifacts, "%s.json" % scenario)
        env = dict(os.environ, VL_SHOTS=self.artifacts,
                   VL_FILE_URL="file://" + os.path.abspath(os.path.join(self.page_dir, "vintalume.html")))
        r = subprocess.run(["node", os.path.join(HERE, "driver.mjs"), scenario,
                            url or self.base + "/vintalume.html", out],
                           capture_output=True, text=True, timeout=DRIVER_TIMEOUT, env=env)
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
        for scenario in ("virtual", "run"):
            run = self.run_of(scenario)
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
        got = np.frombuffer(base64.b64decode(r["rendered"]), np.uint8)
        expect(len(got) > 2 * len(clip), "only %d samples rendered" % len(got))
        # Where in the clip the page started: the program's clock then, counted from its open.
        expect(len(r["opens"]) == 1, "the program opened %d streams, not one" % len(r["opens"]))
        first = r["starts"][0]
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

    def case_failures_say_what_failed_and_what_to_do(self):
        r = self.drive("failures")
        want = {"wasm-404": ["vintalume.wasm", "404"], "js-blocked": ["vintalume.js"],
                "file": ["python3 -m http.server", "http://127.0.0.1:8080/vintalume.html",
                         os.path.abspath(self.page_dir)]}
        for s in r["seen"]:
            if s["name"] == "noscript":
                expect("turn JavaScript on" in s["text"], "without JavaScript the page reads %r" % s["text"][:200])
                continue
            expect(s["shown"] and s["inside"], "%s: the message is not shown inside the page" % s["name"])
            for word in want[s["name"]]:
                expect(word in s["text"], "%s: the message %r does not say %r" % (s["name"], s["text"], word))
            expect(s["windows"] == 0, "%s: a window or the loading frame is left on the page" % s["name"])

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
        expect(t["control"] == "Sound on" and t["pressed"] == "true", "after the first tap the control reads %r, "
               "pressed %s" % (t["control"], t["pressed"]))
        expect((r["off"]["control"], r["off"]["pressed"], r["off"]["contexts"]) == ("Sound off", "false", ["suspended"]),
               "the control's first tap left %s" % r["off"])
        expect((r["on"]["control"], r["on"]["pressed"], r["on"]["contexts"]) == ("Sound on", "true", ["running"]),
               "the control's second tap left %s" % r["on"])
        moved = [r["dragged"]["frame"][k] - r["start"]["frame"][k] for k in (0, 1)]
        expect([round(v) for v in moved] == [24, 60], "a finger moved the caption 24,60; the window moved %s" % moved)

    def case_keys_stay_the_browsers_and_need_the_focus(self):
        r = self.drive("keys")
        expect("vl-window" in (r["focusedFirst"] or ""), "the window does not have the focus after a click on it")
        taken = ["%s%s%s" % ("Ctrl+" if k["ctrl"] else "", "Alt+" if k["alt"] else "", k["code"])
                 for k in r["pressed"] if k["prevented"]]
        expect(not taken, "the page took the browser's keys %s" % taken)
        expect(r["unfocused"]["running"] and not r["unfocused"]["prevented"],
               "Alt+F4 with the focus on the desk reached the program (%s)" % r["unfocused"])
        expect(r["exit"]["code"] == 0, "Alt+F4 on the focused window: exit code %d" % r["exit"]["code"])

    def case_names_icon_and_page_text(self):
        r = self.drive("names")

        def has(tree, role, name, what):
            expect({"role": role, "name": name} in tree, "no %s named %r %s (%s)"
                   % (role, name, what, sorted({(n["role"], n["name"]) for n in tree})[:40]))
        for role, name in (("dialog", "Vintalume...."), ("button", "Minimise"), ("button", "Maximise"),
                           ("button", "Close"), ("button", "Sound off")):
            has(r["normal"], role, name, "on the page")
        imgs = [n["name"] for n in r["normal"] if n["role"] == "image"]
        expect(any("dog" in n for n in imgs), "the client's text alternative is %s" % imgs)
        has(r["maximised"], "button", "Restore", "when maximised")
        with open(os.path.join(self.res_dir, "vintalume.ico"), "rb") as f:
            expect(base64.b64decode(r["icon"]["data"]) == f.read(),
                   "the favicon %s is not the program's icon" % r["icon"]["href"])
        expect("Vintalume" in r["about"] and len(r["about"]) > 40, "the page text is %r" % r["about"])

    def case_reduced_motion_starts_minimised(self):
        r = self.drive("reduced_motion")
        f = r["folded"]
        expect(f["minimised"], "with less motion asked for the window starts %s" % ("maximised" if f["maximised"]
                                                                                       else "normal"))
        expect(r["later"]["presents"] == f["presents"], "the folded window's picture was put %d times"
               % (r["later"]["presents"] - f["presents"]))
        expect(not r["restored"]["minimised"] and r["shot"] is not None, "restoring it shows no picture")
        self.state_of(r["shot"], self.states(*CLIENT), "reduced-motion-restored")

    # ---- what is served ----------------------------------------------------------------------
    def case_page_folder_holds_the_page_compressed(self):
        names = sorted(os.listdir(self.page_dir))
        files = ["vintalume.html", "vintalume.ico", "vintalume.js", "vintalume.wasm"]
        allowed = set(files) | {f + ".gz" for f in files} | {f + ".br" for f in files}
        expect(set(names) <= allowed, "the page folder also holds %s" % sorted(set(names) - allowed))
        total = 0
        for name in files:
            with open(os.path.join(self.page_dir, name), "rb") as f:
                data = f.read()
            with open(os.path.join(self.page_dir, name + ".gz"), "rb") as f:
                packed = f.read()
            expect(gzip.decompress(packed) == data, "%s.gz is not %s" % (name, name))
            if name != "vintalume.ico":
                total += len(packed)
        print("  the page weighs %d bytes gzipped" % total)
        expect(total <= 150 * 1024, "the page weighs %d bytes gzipped, more than 150 KiB" % total)

    def case_server_sends_only_the_page_compressed(self):
        host = urllib.parse.urlsplit(self.base).netloc

        def get(path, coding=None):
            c = http.client.HTTPConnection(host, timeout=10)
            c.request("GET", path, headers={"Accept-Encoding": coding} if coding else {})
            r = c.getresponse()
            body = r.read()
            c.close()
            return r.status, dict((k.lower(), v) for k, v in r.getheaders()), body

        with open(os.path.join(self.page_dir, "vintalume.wasm"), "rb") as f:
            wasm = f.read()
        status, h, body = get("/vintalume.wasm", "gzip, deflate")
        expect(status == 200 and h.get("content-encoding") == "gzip" and gzip.decompress(body) == wasm,
               "the .wasm asked for gzip came %d, %s, %d bytes" % (status, h.get("content-encoding"), len(body)))
        expect(h.get("content-type") == "application/wasm", "the .wasm is sent as %s" % h.get("content-type"))
        status, h, body = get("/vintalume.wasm")
        expect(status == 200 and "content-encoding" not in h and body == wasm, "the .wasm without compression")
        if os.path.exists(os.path.join(self.page_dir, "vintalume.wasm.br")):
            status, h, _ = get("/vintalume.wasm", "gzip, br")
            expect(h.get("content-encoding") == "br", "a browser taking br gets %s" % h.get("content-encoding"))
        status, h, _ = get("/")
        expect(status in (301, 302) and h.get("location", "").endswith("/vintalume.html"),
               "/ answers %d to %s" % (status, h.get("location")))
        for path in ("/vintalume.wasm.gz", "/../vintalume.html", "/%2e%2e/CMakeCache.txt",
                     "/test-page-no101_103/vintalume.html", "/vintalume_no101_103.html", "/.ninja_log"):
            status, _, body = get(path)
            expect(status == 404, "%s answers %d (%d bytes), not 404" % (path, status, len(body)))

    # ---- the test build without the frame strip and the backdrop -------------------------------
    def case_missing_bitmaps_boxes_in_order(self):
        r = self.drive("boxes", self.test_base + "/vintalume.html")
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


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    page_dir, test_page_dir, res_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    artifacts = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="vl-web-e2e-")
    os.makedirs(artifacts, exist_ok=True)
    for d in (page_dir, test_page_dir):
        for name in ("vintalume.html", "vintalume.js", "vintalume.wasm"):
            if not os.path.exists(os.path.join(d, name)):
                print("FAIL setup: no %s in %s" % (name, d))
                return 1
    cases = Cases(page_dir, test_page_dir, res_dir, artifacts)
    tally = Tally()
    try:
        for name in case_names(Cases):
            tally.run(cases, name)
    finally:
        cases.close()
    print("artifacts in %s" % artifacts)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
