"""The page served for the web end-to-end cases and the measuring, by the shipping server
(page_server.py), under a folder of the URL for each way it is served: the page with the test's
watching script (hook.js) run first in its head, the page as it ships, the test build, and the
faults a visitor can meet (the module missing, an error page in its place, the glue missing, a
policy without WebAssembly, a slow module). Every engine is given the same bytes by the same
server."""
import functools
import json
import os
import re
import threading
import time

from .guarded_http import GuardedServer
from .page_server import POLICY, PageHandler

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOOK = os.path.join(ROOT, "tests", "e2e", "web", "hook.js")
# A policy as strict as the page's but with no WebAssembly.
NO_WASM_POLICY = POLICY.replace(" 'wasm-unsafe-eval'", "")
ERROR_PAGE = b"<!doctype html><title>Not here</title><h1>Sorry, that page has moved</h1>"
SLOW_SECONDS = 2.5
# Slow 4G as the DevTools have it: 1.6 Mbit/s down, shared by every answer, 150 ms each way round.
LINK_BYTES_PER_SECOND = 1.6e6 / 8
LINK_LATENCY = 0.150

# Each folder: (which page, with the hook, fault).
MODES = {
    "page": ("page", True, None),
    "plain": ("page", False, None),
    "test": ("test", True, None),
    "wasm-404": ("page", True, "wasm-404"),
    "wasm-html": ("page", True, "wasm-html"),
    "glue-404": ("page", True, "glue-404"),
    "no-wasm": ("page", True, "no-wasm"),
    "glue-once": ("page", True, "glue-once"),
    "slow": ("page", True, "slow"),
    # As over a slow 4G link, for the measuring (tools/measure/web.py).
    "slow4g": ("page", True, "slow4g"),
    # The page as it ships, for its service worker: the network it sees can be turned off.
    "sw": ("page", False, "network"),
}
AXE = os.path.join(os.path.dirname(HOOK), "node_modules", "axe-core", "axe.min.js")


class Throttled:
    """A connection's output over the one slow link: each write waits its turn and its time."""

    def __init__(self, out, link):
        self.out, self.link = out, link

    def write(self, data):
        for at in range(0, len(data), 4096):
            chunk = data[at:at + 4096]
            with self.link:
                time.sleep(len(chunk) / LINK_BYTES_PER_SECOND)
            self.out.write(chunk)
        return len(data)

    def __getattr__(self, name):
        return getattr(self.out, name)


class Counted:
    """A connection's output that counts the bytes it sends."""

    def __init__(self, out, server):
        self.out, self.server = out, server

    def write(self, data):
        self.server.sent += len(data)
        return self.out.write(data)

    def __getattr__(self, name):
        return getattr(self.out, name)


class TestPageHandler(PageHandler):
    def __init__(self, *args, pages, **kwargs):
        self.pages = pages
        super().__init__(*args, directory=pages["page"], quiet=True, **kwargs)

    def answer(self, body):
        if self.path.startswith("/vl-network/"):
            self.control(self.path[len("/vl-network/"):], body)
            return
        if self.path == "/vl-axe.js":
            with open(AXE, "rb") as f:
                self.send_bytes(f.read(), "text/javascript; charset=utf-8", body)
            return
        m = re.match(r"^/([a-z0-9-]+)(/.*)$", self.path)
        if not m or m.group(1) not in MODES:
            self.send_error(404)
            return
        which, hooked, fault = MODES[m.group(1)]
        if fault == "slow4g":
            time.sleep(LINK_LATENCY)
            self.wfile = Throttled(self.wfile, self.server.link)
        if fault == "network":
            if not self.server.network_on:
                self.close_connection = True  # as a network that is not there: no answer at all
                return
            self.counted = True
            self.wfile = Counted(self.wfile, self.server)
        self.directory = self.pages[which]
        self.path = m.group(2)
        name = self.path.split("?", 1)[0]
        if fault == "no-wasm":
            self.policy = NO_WASM_POLICY
        if name == "/vl-hook.js" and hooked:
            with open(HOOK, "rb") as f:
                self.send_bytes(f.read(), "text/javascript; charset=utf-8", body)
            return
        if name in ("/", "/index.html") and hooked:
            with open(os.path.join(self.directory, "index.html"), "rb") as f:
                page = f.read().replace(b"<head>", b'<head>\n<script src="vl-hook.js"></script>', 1)
            self.send_bytes(page, "text/html; charset=utf-8", body)
            return
        if name.endswith(".wasm"):
            if fault == "wasm-404":
                self.send_error(404)
                return
            if fault == "wasm-html":
                self.send_bytes(ERROR_PAGE, "text/html; charset=utf-8", body)
                return
            if fault == "slow":
                time.sleep(SLOW_SECONDS)
        if fault in ("glue-404", "glue-once") and re.match(r"^/vintalume\.[0-9a-f]+\.js$", name):
            # glue-once: refused until the test says the fault has passed.
            if fault == "glue-404" or not self.server.glue_back:
                self.send_error(404)
                return
        super().answer(body)

    def send_response(self, code, message=None):
        if getattr(self, "counted", False):
            self.server.answers.append([code, self.path])
        super().send_response(code, message)

    def control(self, what, body):
        """The sw/ folder's network: on, off, or reset; what it answered (and sent) since the last reset.
        And glue-back: glue-once/ serves the glue from then on."""
        if what == "off":
            self.server.network_on = False
        elif what == "on":
            self.server.network_on = True
        elif what == "glue-back":
            self.server.glue_back = True
        data = json.dumps({"answers": self.server.answers, "sent": self.server.sent}).encode()
        if what == "reset":
            self.server.answers, self.server.sent = [], 0
        self.send_bytes(data, "application/json", body)

    def send_bytes(self, data, content_type, body):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Security-Policy", self.policy)
        self.end_headers()
        if body:
            self.wfile.write(data)


def serve_pages(page_dir, test_page_dir):
    """Serves both builds on 127.0.0.1 in a thread; the server and its address."""
    pages = {"page": os.path.abspath(page_dir), "test": os.path.abspath(test_page_dir)}
    handler = functools.partial(TestPageHandler, pages=pages)
    server = GuardedServer(("127.0.0.1", 0), handler)
    server.glue_back = False
    server.link = threading.Lock()
    server.network_on, server.answers, server.sent = True, [], 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]
