#!/usr/bin/python3
"""Measures the Windows program under Wine: steps presented per second and CPU time over a span.

Usage, from the repository's root: python3 -m tools.measure.wine BUILD_DIR RES_DIR [SECONDS]

Starts a fresh prefix in Xvfb, lets the program run for a moment, then watches it (see
tools/measure/steps.py for how the steps are counted) and closes it with Alt+F4. The CPU figures
are for the program's process and wineserver, with Wine's own service processes of the prefix
(explorer, services, ...) listed apart.
"""
import os
import sys
import time

from harness import reference, watching, xwin
from harness.sizes import WINE_CLIENT as CLIENT
from harness.waiting import poll, wait_exit
from harness.wine_session import WineSession
from tools.measure import steps as measure



def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build_dir, res_dir = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    states = reference.States(reference.load_assets(res_dir), *CLIENT)
    session = WineSession(os.path.join(build_dir, "wine-measure"))
    try:
        proc = session.start(os.path.join(build_dir, "vintalume.exe"))
        wid = poll(lambda: (xwin.find_windows(watching.CAPTION_RE, session.env) or [None])[0],
                   60)
        if not wid:
            print("no window")
            return 1
        time.sleep(2.0)
        prefix_pids = session.pids()
        server = [p for p, name in prefix_pids.items() if name.startswith("wineserver")]
        services = [p for p in prefix_pids if p != proc.pid and p not in server]
        figures = measure.measure(lambda: xwin.capture(wid, session.env), states, seconds,
                                  [proc.pid] + server + services)
        program = dict(figures, cpu={p: v for p, v in figures["cpu"].items()
                                     if p == proc.pid or p in server})
        print(measure.report(program, "vintalume.exe under Wine"))
        rest = [v for p, v in sorted(figures["cpu"].items()) if p in services]
        print("  Wine's service processes of the prefix over the same span: %.2f s (%s)"
              % (sum(c for _, c in rest), ", ".join("%s %.2f s" % (n, c) for n, c in rest)))
        xwin.press(wid, ["alt+F4"], session.env)
        code = wait_exit(proc, 30)
        print("exit code after Alt+F4: %s" % code)
        return 0 if code == 0 and figures["steps"] > 0 else 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
