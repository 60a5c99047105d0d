#!/usr/bin/python3
"""Figures of the web page: its weight (the .html, .js and .wasm as the build compressed them,
gzip and brotli, as a server sends them) and the time from the start of the page's loading to its
first picture in headless Chromium (or the engine VL_ENGINE names), over several loads served locally and over several on the
slow-4G profile (1.6 Mbit/s down, 150 ms latency, no cache). Prints them; checks nothing.

Usage, from the repository's root: python3 -m tools.measure.web PAGE_DIR [LOADS]
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

from harness.web_pages import serve_pages

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "web", "driver.mjs")
# The page's files that weigh: the page, its script and style, the glue and the module.
HASHED = re.compile(r"^(vintalume|page)\.[0-9a-f]{16}\.(js|css|wasm)$")


def loads(base, count, slow):
    window, picture, sent = [], [], []
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "first.json")
        env = dict(os.environ, VL_SLOW="1") if slow else dict(os.environ)
        for _ in range(count):
            subprocess.run(["node", DRIVER, "first_frame", base, out], check=True,
                           timeout=120, env=env)
            with open(out) as f:
                r = json.load(f)
            # Times are from the start of the navigation: the first put is the window's white
            # client, the second the first tick's picture.
            window.append(r["presents"][0]["t"])
            picture.append(r["presents"][1]["t"])
            sent.append(r["nav"]["transferSize"] + sum(x["transfer"] for x in r["resources"]))
    return window, picture, sent


def main():
    page_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    totals = {"": 0, ".gz": 0, ".br": 0}
    for name in ["index.html"] + sorted(n for n in os.listdir(page_dir) if HASHED.match(n)):
        sizes = []
        for suffix in totals:
            path = os.path.join(page_dir, name + suffix)
            size = os.path.getsize(path) if os.path.exists(path) else 0
            totals[suffix] += size
            sizes.append(size)
        print("%-30s %8d bytes, %7d gzipped, %7d brotli" % ((name,) + tuple(sizes)))
    print("page weight: %d bytes gzipped (%.1f KiB), %d brotli (%.1f KiB), %d as built"
          % (totals[".gz"], totals[".gz"] / 1024, totals[".br"], totals[".br"] / 1024, totals[""]))

    server, base = serve_pages(page_dir, page_dir)
    try:
        for label, slow in (("local", False), ("slow 4G", True)):
            window, picture, sent = loads(base, count, slow)
            print("%s: window shown median %.0f ms; first picture median %.0f ms, worst %.0f ms (%s); "
                  "%d bytes over the wire" % (label, statistics.median(window), statistics.median(picture),
                                              max(picture), ", ".join("%.0f" % t for t in picture),
                                              statistics.median(sent)))
    finally:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
