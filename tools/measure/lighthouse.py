#!/usr/bin/python3
"""Lighthouse's four scores for the page on its mobile and desktop presets, in headless Chromium,
the page served as scripts/web.sh serves it (with its Content-Security-Policy), and every audit
that counts and did not pass. Prints them; checks nothing.

Usage, from the repository's root: python3 -m tools.measure.lighthouse PAGE_DIR
(Lighthouse from tools/measure/lighthouse/package.json, installed there by `npm ci`.)
"""
import json
import os
import subprocess
import sys
import tempfile

from harness.page_server import serve

LIGHTHOUSE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lighthouse", "node_modules", ".bin",
                          "lighthouse")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    server, base = serve(sys.argv[1])
    flags = "--headless=new --disable-gpu" + (" --no-sandbox" if os.getuid() == 0 else "")
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for preset in ("mobile", "desktop"):
                out = os.path.join(tmp, preset + ".json")
                subprocess.run([LIGHTHOUSE, base + "/", "--output=json", "--output-path=" + out, "--quiet",
                                "--chrome-flags=" + flags] + (["--preset=desktop"] if preset == "desktop" else []),
                               check=True, timeout=300,
                               env=dict(os.environ, CHROME_PATH=os.environ.get("CHROMIUM", "/usr/bin/chromium")))
                with open(out) as f:
                    r = json.load(f)
                scores = ", ".join("%s %d" % (c["title"], round(c["score"] * 100)) for c in r["categories"].values())
                print("Lighthouse %s, %s: %s" % (r["lighthouseVersion"], preset, scores))
                for c in r["categories"].values():
                    for ref in c["auditRefs"]:
                        a = r["audits"][ref["id"]]
                        if ref["weight"] > 0 and a["score"] is not None and a["score"] < 1:
                            print("  %s: %s %.2f %s" % (c["title"], ref["id"], a["score"], a.get("displayValue", "")))
    finally:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
