"""A TCP proxy on the loopback that holds every byte for a while in each direction: an X display
reached over a network with a round trip of twice that delay."""
import heapq
import socket
import threading
import time


class DelayingProxy:
    def __init__(self, target_port, delay):
        """Listens on a free port of 127.0.0.1 from 6000 up (an X display number's) and forwards
        each connection to target_port, `delay` seconds late each way."""
        self.target_port, self.delay = target_port, delay
        self.listener = socket.socket()
        for port in range(6100, 7000):
            try:
                self.listener.bind(("127.0.0.1", port))
                break
            except OSError:
                continue
        else:
            raise OSError("no free port for the proxy")
        self.port = self.listener.getsockname()[1]
        self.listener.listen(8)
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    @property
    def display(self):
        return "127.0.0.1:%d" % (self.port - 6000)

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target_port))
            for s in (client, server):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self._pipe(client, server)
            self._pipe(server, client)

    def _pipe(self, source, sink):
        held = []  # (when due, order, bytes)
        ready = threading.Condition()

        def read():
            n = 0
            while True:
                try:
                    data = source.recv(65536)
                except OSError:
                    data = b""
                with ready:
                    heapq.heappush(held, (time.monotonic() + self.delay, n, data))
                    ready.notify()
                n += 1
                if not data:
                    return

        def write():
            while True:
                with ready:
                    while not held:
                        ready.wait()
                    due, _, data = held[0]
                    wait = due - time.monotonic()
                    if wait > 0:
                        ready.wait(wait)
                        continue
                    heapq.heappop(held)
                if not data:
                    try:
                        sink.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                    return
                try:
                    sink.sendall(data)
                except OSError:
                    return
        threading.Thread(target=read, daemon=True).start()
        threading.Thread(target=write, daemon=True).start()

    def close(self):
        self.closed = True
        self.listener.close()
