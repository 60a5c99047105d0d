#!/usr/bin/python3
"""Serves a page folder as a static host should: only the page and its files (no folder listing,
nothing else that happens to lie there), each with its type, and compressed where the browser
takes it (the .br or .gz the build wrote beside the file).

Usage: python3 -m harness.page_server PAGE_DIR [PORT]   (port 0: any free one; prints the address)
"""
import errno
import functools
import http.server
import os
import sys
import threading

from harness.guarded_http import GuardedHandler, GuardedServer, inside, open_inside

# The page's files and their types; anything else is not found.
FILES = {
    "vintalume.html": "text/html; charset=utf-8",
    "vintalume.js": "text/javascript; charset=utf-8",
    "vintalume.wasm": "application/wasm",
    "vintalume.ico": "image/vnd.microsoft.icon",
}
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
    def __init__(self, *args, directory, quiet, **kwargs):
        self.directory = directory
        self.quiet = quiet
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
        if path == "/":
            self.send_response(302)
            self.send_header("Location", "/vintalume.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = path[1:]
        if name not in FILES:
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
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", FILES[name])
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        if coding:
            self.send_header("Content-Encoding", coding)
        self.end_headers()
        if body:
            self.wfile.write(data)


def serve(directory, port=0, quiet=True):
    """Serves `directory` on 127.0.0.1 in a thread; returns the server and its address."""
    handler = functools.partial(PageHandler, directory=os.path.abspath(directory), quiet=quiet)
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
    print("Vintalume: http://127.0.0.1:%d/vintalume.html" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
