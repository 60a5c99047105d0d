#!/usr/bin/python3
"""The CPU the page costs a browser against an animated picture of the same window: every
process of a fresh headless Chromium, over 30 s each, the page and the picture page in turn,
at pixel ratios 1 and 2, at 1366 x 768. The pictures are an animated lossless WebP and an animated GIF
of the whole 304 x 711 client over one cycle of 105 ticks at 10 a second, made from
tools/preview's ticks.
Prints a table; checks nothing.

Usage, from the repository's root: python3 -m tools.measure.web_cpu PAGE_DIR PREVIEW [RUNS [SECONDS]]
(PREVIEW: the vl_preview binary.)
"""
import functools
import http.server
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading

from harness.page_server import serve
from harness.sizes import NATIVE_CLIENT as CLIENT

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DRIVER = os.path.join(ROOT, "tests", "e2e", "web", "driver.mjs")

# The picture where the page has its window, on the same desk, drawn in whole device pixels.
PICTURE_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Vintalume, a picture</title>
<style>html, body { margin: 0; } body { background: #2f6b8f; }
img { position: absolute; left: calc(32px * var(--s)); top: calc(39px * var(--s)); image-rendering: pixelated;
  width: calc(%dpx * var(--s)); height: calc(%dpx * var(--s)); }</style></head>
<body><img src="client.webp" alt="A dog running before a sliding fence, ten steps a second">
<script>document.documentElement.style.setProperty('--s', Math.max(1, Math.round(devicePixelRatio)) / devicePixelRatio);</script>
</body></html>
""" % CLIENT


def make_picture(preview, out_dir):
    ticks = os.path.join(out_dir, "ticks")
    subprocess.run([preview, ticks, "105", str(CLIENT[0]), str(CLIENT[1])], check=True, stdout=subprocess.DEVNULL)
    frames = sorted(os.path.join(ticks, n) for n in os.listdir(ticks) if n.endswith(".png"))
    webp = os.path.join(out_dir, "client.webp")
    subprocess.run(["img2webp", "-loop", "0", "-lossless", "-d", "100"] + frames + ["-o", webp], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The GIF is not exact (the frames have more than 256 colours), but each frame after the
    # first holds only what changed: the cheapest picture a web author could put up.
    gif = os.path.join(out_dir, "client.gif")
    subprocess.run(["convert", "-delay", "10", "-loop", "0"] + frames + ["-layers", "Optimize", gif], check=True)
    for picture in (webp, gif):
        name = os.path.basename(picture)
        with open(os.path.join(out_dir, name + ".html"), "w") as f:
            f.write(PICTURE_PAGE.replace("client.webp", name))
    return [webp, gif]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def measure(url, ratio, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cpu.json")
        env = dict(os.environ, VL_RATIO=str(ratio), VL_CPU_SECONDS=str(seconds))
        subprocess.run(["node", DRIVER, "cpu", url, out], check=True, env=env, timeout=seconds + 120)
        with open(out) as f:
            return json.load(f)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    page_dir, preview = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30
    with tempfile.TemporaryDirectory() as pictures:
        made = make_picture(preview, pictures)
        for picture in made:
            print("the picture: %s, %d bytes" % (os.path.basename(picture), os.path.getsize(picture)))
        page_server, page_base = serve(page_dir)
        handler = functools.partial(Quiet, directory=pictures)
        picture_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=picture_server.serve_forever, daemon=True).start()
        picture_base = "http://127.0.0.1:%d" % picture_server.server_address[1]
        got = {}
        try:
            for run in range(runs):
                for ratio in (1, 2):
                    for name, url in [("page", page_base + "/")] + [
                            (os.path.basename(p), "%s/%s.html" % (picture_base, os.path.basename(p))) for p in made]:
                        r = measure(url, ratio, seconds)
                        got.setdefault((name, ratio), []).append(r["total"])
                        top = sorted(r["processes"], key=lambda p: -p["seconds"])[:3]
                        print("run %d, ratio %d, %-7s: %.2f s of CPU in %.1f s (%s)" % (
                            run + 1, ratio, name, r["total"], r["wall"],
                            ", ".join("%s %.2f" % (p["kind"], p["seconds"]) for p in top)), flush=True)
        finally:
            page_server.shutdown()
            picture_server.shutdown()
    print()
    print("CPU of all browser processes per %g s, %d alternating runs:" % (seconds, runs))
    names = ["page"] + [os.path.basename(p) for p in made]
    print("| ratio | " + " | ".join(names) + " |")
    print("| --- |" + " --- |" * len(names))
    for ratio in (1, 2):
        cells = []
        for name in names:
            v = got[(name, ratio)]
            cells.append("%s (median %.2f)" % (", ".join("%.2f" % x for x in v), statistics.median(v)))
        print("| %d | %s |" % (ratio, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
