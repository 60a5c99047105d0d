#!/usr/bin/python3
"""Figures of the web page: its weight (the .html, .js and .wasm gzipped, as a server would send
them) and the time from the start of the page's loading to its first picture, over several loads
in headless Chromium. Prints them; checks nothing.

Usage, from the repository's root: python3 -m tools.measure.web PAGE_DIR [LOADS]
"""
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile

from tests.e2e.common.page_server import serve

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "web", "driver.mjs")


def main():
    page_dir = sys.argv[1]
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    total = 0
    for name in ("vintalume.html", "vintalume.js", "vintalume.wasm"):
        with open(os.path.join(page_dir, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total += packed
        print("%-16s %8d bytes, %7d gzipped" % (name, len(data), packed))
    print("page weight: %d bytes gzipped (%.1f KiB)" % (total, total / 1024))

    server, base = serve(page_dir)
    window, picture = [], []
    try:
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "first.json")
            for _ in range(loads):
                subprocess.run(["node", DRIVER, "first_frame",
                                base + "/vintalume.html", out], check=True, timeout=60)
                with open(out) as f:
                    r = json.load(f)
                # Times are from the start of the navigation: the first put is the window's
                # white client, the second the first tick's picture.
                window.append(r["presents"][0]["t"])
                picture.append(r["presents"][1]["t"])
    finally:
        server.shutdown()
    print("window shown: median %.1f ms (%s)" % (statistics.median(window), ", ".join("%.0f" % t for t in window)))
    print("first picture: median %.1f ms, worst %.1f ms (%s)"
          % (statistics.median(picture), max(picture), ", ".join("%.0f" % t for t in picture)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
