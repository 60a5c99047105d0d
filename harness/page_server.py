#!/usr/bin/python3
"""Serves a page folder as a static host should: only the page and its files (no folder listing,
nothing else that happens to lie there), each with its type, and compressed where the browser
takes it (the .br or .gz the build wrote beside the file). Files named by the hash of their
bytes are cached for good; the others are checked again each time (an ETag and the time it changed, answered with 304).
Every answer carries the page's Content-Security-Policy.

Usage: python3 -m harness.page_server PAGE_DIR [PORT]   (port 0: any free one; prints the address)
"""
import email.utils
import errno
import functools
import hashlib
import http.server
import os
import re
import sys
import threading

from harness.guarded_http import GuardedHandler, GuardedServer, inside, open_inside

# The page's files and their types; anything else is not found.
FILES = {
    "index.html": "text/html; charset=utf-8",
    "sw.js": "text/javascript; charset=utf-8",
    "manifest.webmanifest": "application/manifest+json",
    "vintalume.ico": "image/vnd.microsoft.icon",
    "icon-192.png": "image/png",
    "icon-512.png": "image/png",
}
HASHED = re.compile(r"^(?:vintalume|page)\.[0-9a-f]{16}\.(js|css|wasm)$")
HASHED_TYPES = {"js": "text/javascript; charset=utf-8", "css": "text/css; charset=utf-8", "wasm": "application/wasm"}
# What the page needs and no more: its own scripts, styles and images, WebAssembly compiled.
POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
          "connect-src 'self'; manifest-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; "
          "form-action 'none'; frame-ancestors 'none'")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q=0 refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            k, _, v = p.strip().partition("=")
            if k.lower() == "q":
                try:
                    q = float(v)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class PageHandler(GuardedHandler):
    def __init__(self, *args, directory, quiet, policy=POLICY, **kwargs):
        self.directory = directory
        self.quiet = quiet
        self.policy = policy
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        name = "index.html" if path == "/" else path[1:]
        hashed = HASHED.match(name)
        if name not in FILES and not hashed:
            self.send_error(404)
            return
        file = os.path.join(self.directory, name)
        coding = None
        ok = accepted(self.headers.get("Accept-Encoding"))
        for c, suffix in ENCODINGS:
            if c in ok and inside(self.directory, file + suffix):
                coding, file = c, file + suffix
                break
        try:
            with open_inside(self.directory, file) as f:
                data = f.read()
                changed = os.fstat(f.fileno()).st_mtime
        except OSError:
            self.send_error(404)
            return
        # One tag per coding sent: each is its own set of bytes. A browser takes an ETag as a
        # validator only from HTTP/1.1, so the time it changed goes with it.
        tag = '"%s"' % hashlib.sha256(data).hexdigest()[:32]
        modified = email.utils.formatdate(int(changed), usegmt=True)
        if self.headers.get("If-None-Match"):
            fresh = tag in [t.strip() for t in self.headers["If-None-Match"].split(",")]
        else:
            fresh = self.headers.get("If-Modified-Since") == modified
        self.send_response(304 if fresh else 200)
        self.send_header("Content-Type", HASHED_TYPES[hashed.group(1)] if hashed else FILES[name])
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if hashed else "no-cache")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", modified)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy", self.policy)
        if coding:
            self.send_header("Content-Encoding", coding)
        if fresh:
            self.end_headers()
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)


def serve(directory, port=0, quiet=True, policy=POLICY):
    """Serves `directory` on 127.0.0.1 in a thread (with another Content-Security-Policy if asked);
    returns the server and its address."""
    handler = functools.partial(PageHandler, directory=os.path.abspath(directory), quiet=quiet, policy=policy)
    server = GuardedServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d" % server.server_address[1]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    handler = functools.partial(PageHandler, directory=os.path.abspath(sys.argv[1]), quiet=False)
    try:
        server = GuardedServer(("127.0.0.1", port), handler)
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            raise
        print("page_server: port %d is in use; PORT=... picks another (PORT=0 any free one)" % port,
              file=sys.stderr)
        return 1
    print("Vintalume: http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
