"""The page server against clients that misbehave: idle connections up to the descriptor limit,
heads too large or too long, a burst of connections, links out of the page's folder, and the
codings a browser refuses however it spells q. Each server runs in a process of its own."""
import http.client
import os
import selectors
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, ROOT)
from harness.page_server import accepted  # noqa: E402

PAGE = {"index.html": b"<!doctype html><title>page</title>", "vintalume.ico": b"plain icon"}

# A server in a child process, with the time limit and descriptor limit given; prints its port.
CHILD = r"""
import resource, sys
sys.path.insert(0, %(root)r)
from harness import guarded_http, page_server
guarded_http.GuardedHandler.request_seconds = %(seconds)r
if %(files)r:
    resource.setrlimit(resource.RLIMIT_NOFILE, (%(files)r, %(files)r))
server, address = page_server.serve(%(folder)r)
print(server.server_address[1], flush=True)
sys.stdin.read()
"""


class Server:
    def __init__(self, folder, seconds=1.0, files=0):
        self.process = subprocess.Popen(
            [sys.executable, "-c", CHILD % dict(root=ROOT, folder=folder, seconds=seconds, files=files)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def get(self, path, headers=None, timeout=5.0):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request("GET", path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def close(self):
        self.process.stdin.close()
        self.process.kill()
        self.process.wait()


class PageServer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.dir.name, "page")
        os.mkdir(self.folder)
        for name, data in PAGE.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        self.outside = os.path.join(self.dir.name, "secret")
        with open(self.outside, "wb") as f:
            f.write(b"not the page's")

    def tearDown(self):
        self.dir.cleanup()

    def serve(self, **limits):
        server = Server(self.folder, **limits)
        self.addCleanup(server.close)
        return server

    def test_idle_connections_up_to_the_descriptor_limit(self):
        server = self.serve(seconds=1.0, files=64)
        idle = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(80)]
        self.addCleanup(lambda: [s.close() for s in idle])
        cpu, started = server.cpu_seconds(), time.monotonic()
        status, _, body = server.get("/index.html", timeout=20)
        waited = time.monotonic() - started
        self.assertEqual((status, body), (200, PAGE["index.html"]))
        # Waiting is not spinning: the server used well under half the time it was waited for.
        self.assertLess(server.cpu_seconds() - cpu, 0.5 * max(waited, 1.0))

    def test_heads_too_large(self):
        server = self.serve()
        cases = [  # name, header lines, expected status
            ("a few lines", {"X-%d" % i: "v" for i in range(20)}, 200),
            ("too many lines", {"X-%d" % i: "v" for i in range(80)}, 431),
            ("one line too long", {"X-Long": "v" * 65000}, 431),
            ("lines too long together", {"X-%d" % i: "v" * 1000 for i in range(30)}, 431),
        ]
        for name, headers, expected in cases:
            with self.subTest(case=name):
                self.assertEqual(server.get("/index.html", headers)[0], expected)

    def test_unfinished_heads_are_cut_off(self):
        server = self.serve(seconds=1.0)
        trickle = socket.create_connection(("127.0.0.1", server.port))
        self.addCleanup(trickle.close)
        trickle.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n")
        started = time.monotonic()
        trickle.settimeout(0.3)
        closed = False
        while not closed and time.monotonic() - started < 10:
            try:
                trickle.sendall(b"X-Slow: 1\r\n")
                closed = trickle.recv(1) == b""
            except socket.timeout:
                continue
            except OSError:
                closed = True
        self.assertTrue(closed, "a head sent a line at a time, never finished, was still read after 10 s")

    def test_a_burst_of_connections_is_queued(self):
        server = self.serve()
        # While the server is held up (here: stopped), connections wait in the listen queue.
        os.kill(server.process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, server.process.pid, signal.SIGCONT)
        selector = selectors.DefaultSelector()
        sockets = []
        for _ in range(100):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", server.port))
            selector.register(s, selectors.EVENT_WRITE)
            sockets.append(s)
        self.addCleanup(lambda: [s.close() for s in sockets])
        connected = set()
        deadline = time.monotonic() + 2
        while len(connected) < len(sockets) and time.monotonic() < deadline:
            for key, _ in selector.select(0.1):
                if key.fileobj.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                    connected.add(key.fileobj)
                selector.unregister(key.fileobj)
        self.assertEqual(len(connected), len(sockets))

    def test_links_out_of_the_folder(self):
        os.symlink(self.outside, os.path.join(self.folder, "vintalume.ico.gz"))
        os.symlink(self.outside, os.path.join(self.folder, "vintalume.0123456789abcdef.js"))
        os.rename(os.path.join(self.folder, "index.html"), os.path.join(self.folder, "real.html"))
        os.symlink("real.html", os.path.join(self.folder, "index.html"))
        server = self.serve()
        cases = [  # path, Accept-Encoding, expected status, body, Content-Encoding
            ("/vintalume.ico", "gzip", 200, PAGE["vintalume.ico"], None),
            ("/vintalume.0123456789abcdef.js", "", 404, None, None),
            ("/index.html", "", 200, PAGE["index.html"], None),
        ]
        for path, coding, status, body, encoding in cases:
            with self.subTest(path=path):
                got_status, headers, got_body = server.get(path, {"Accept-Encoding": coding})
                self.assertEqual(got_status, status)
                self.assertNotIn(b"not the page's", got_body)
                if body is not None:
                    self.assertEqual(got_body, body)
                    self.assertEqual(headers.get("Content-Encoding"), encoding)


class AcceptedCodings(unittest.TestCase):
    def test_cases(self):
        cases = [  # Accept-Encoding, codings taken
            ("gzip, br", {"gzip", "br"}),
            ("br;q=0, gzip", {"gzip"}),
            ("br;Q=0, gzip", {"gzip"}),
            ("BR; Q=0.5", {"br"}),
            ("br;q=0.0;x=1", set()),
            ("gzip;q=nonsense", set()),
            ("", set()),
        ]
        for header, codings in cases:
            with self.subTest(header=header):
                self.assertEqual(accepted(header), codings)


if __name__ == "__main__":
    unittest.main()
