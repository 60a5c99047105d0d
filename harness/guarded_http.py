"""An HTTP server for the page that a client cannot wear down: a request must arrive whole within
a time limit, its head is limited in size and in lines, the listen queue is long, connections are
taken only while a descriptor is left for the files they ask for, and a file is served only from
inside the folder (a link that leads out of it counts as no file)."""
import http.server
import io
import os
import resource
import socket
import sys
import threading

REQUEST_SECONDS = 10.0
HEAD_BYTES = 16 * 1024
HEAD_LINES = 64
# What is read and dropped after a head is refused, for the answer to reach the client.
LINGER_BYTES = 1024 * 1024
# Descriptors kept back from connections: the listening socket, the files being read, Python's own.
SPARE_DESCRIPTORS = 32


class GuardedHandler(http.server.BaseHTTPRequestHandler):
    request_seconds = REQUEST_SECONDS

    def setup(self):
        self.timeout = self.request_seconds  # no read waits longer
        super().setup()

    def handle_one_request(self):
        # The request line and head must be in within the time limit, however slowly they come.
        self.deadline = threading.Timer(self.request_seconds, self.cut_off)
        self.deadline.start()
        try:
            super().handle_one_request()
        finally:
            self.deadline.cancel()

    def cut_off(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def parse_request(self):
        """Reads the head's lines itself, within the limits, and hands them on as a whole."""
        lines = []
        size = len(self.raw_requestline)
        while True:
            line = self.rfile.readline(HEAD_BYTES - size + 1)
            size += len(line)
            if size > HEAD_BYTES or len(lines) >= HEAD_LINES:
                return self.refuse_head()
            if not line:  # cut off, or the client gave up: nothing to answer
                self.close_connection = True
                return False
            lines.append(line)
            if line in (b"\r\n", b"\n"):
                break
        self.deadline.cancel()
        connection = self.rfile
        self.rfile = io.BytesIO(b"".join(lines))
        try:
            return super().parse_request()
        finally:
            self.rfile = connection

    def refuse_head(self):
        self.command, self.request_version = None, "HTTP/1.0"
        self.requestline = self.raw_requestline.decode("latin-1").rstrip("\r\n")
        self.close_connection = True
        self.send_error(431, "Request Header Fields Too Large")
        # Read on a little before closing, so that what the client is still sending does not
        # reset the connection under the answer before the client reads it.
        self.wfile.flush()
        try:
            self.connection.shutdown(socket.SHUT_WR)
            self.connection.settimeout(0.5)
            left = LINGER_BYTES
            while left > 0 and (chunk := self.connection.recv(min(left, 65536))):
                left -= len(chunk)
        except OSError:
            pass
        return False


class GuardedServer(http.server.ThreadingHTTPServer):
    request_queue_size = socket.SOMAXCONN

    def __init__(self, address, handler, connections=None):
        if connections is None:
            soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
            connections = max(1, soft - SPARE_DESCRIPTORS)
        # Taken before a connection is accepted: when all are in use, the next waits in the
        # listen queue until one closes, rather than the accept failing over and over.
        self.slots = threading.BoundedSemaphore(connections)
        super().__init__(address, handler)

    def get_request(self):
        self.slots.acquire()
        try:
            return super().get_request()
        except BaseException:
            self.slots.release()
            raise

    def handle_error(self, request, client_address):
        # A client that gave up before its answer was written is no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)

    def shutdown_request(self, request):
        super().shutdown_request(request)
        self.slots.release()


def inside(directory, path):
    """Whether `path`, with every link followed, is a file within `directory`."""
    real = os.path.realpath(path)
    return os.path.commonpath([real, os.path.realpath(directory)]) == os.path.realpath(directory) \
        and os.path.isfile(real)


def open_inside(directory, path):
    """Opens `path` for reading if it lies within `directory`; OSError otherwise."""
    if not inside(directory, path):
        raise FileNotFoundError(path)
    return open(os.path.realpath(path), "rb")
