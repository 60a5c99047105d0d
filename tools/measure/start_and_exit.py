#!/usr/bin/python3
"""How long the native program takes to show its first animated frame after exec, and to end
after a close request, in each audio setup: no sound server (SDL's default driver, ALSA; on a
machine with no sound card no device opens), SDL's disk and dummy drivers (a device opens and
plays), a PulseAudio server and a PipeWire one of the run's own, and a PulseAudio server stopped
(SIGSTOP) all along.

Usage, from the repository's root:
  python3 -m tools.measure.start_and_exit NATIVE_BUILD_DIR RES_DIR [RUNS]

Each run starts the program on its own Xvfb display (no window manager) and grabs the window
as fast as the X server answers (a grab of the default size takes about 2 ms): the first
animated frame is the first grab that is not of one colour (the client is white before the
first tick, and an unpainted window would be all one colour too), timed from just before exec
(the first tick composes over the back buffer's first, black, contents, so it is none of the
later states; a frame after it is checked against the composed states). After a few more frames
the window gets the window manager's close request (WM_DELETE_WINDOW), and the exit is timed
from just before the request is sent (on a connection opened before) to the moment the process
ends (its pidfd becomes readable); with a sound server, the server must show no stream of the
program's once it has gone. Prints each run and the median of each setup against the goals
(first frame at most 150 ms, exit at most 20 ms).
"""
import ctypes
import ctypes.util
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

from harness import reference, xwin
from harness.native_session import NativeSession
from harness.pipewire_session import PipeWireServer
from harness.pulse_session import PulseServer
from harness.sizes import NATIVE_CLIENT as CLIENT
from harness.waiting import poll
from harness.xgrab import Grabber

CAPTION = "Vintalume...."
GOAL_FIRST_FRAME = 0.150
GOAL_EXIT = 0.020


class WindowFinder:
    """Finds the top-level window of a name on a kept-open connection, a query that takes well
    under a millisecond (xdotool, as a process, takes tens), and asks it to close on the same
    connection, so that the time of the request is the time it is sent (a new connection and
    the library's lookup take 5 ms and more themselves)."""

    def __init__(self, display):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_char_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(xwin._XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        self._lib = lib
        self._dpy = lib.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError("cannot open display %s" % display)

    def find(self, name):
        lib, dpy = self._lib, self._dpy
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        if not lib.XQueryTree(dpy, lib.XDefaultRootWindow(dpy), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n)):
            return None
        try:
            for i in range(n.value):
                got = ctypes.c_char_p()
                if lib.XFetchName(dpy, children[i], ctypes.byref(got)) and got.value is not None:
                    title = got.value
                    lib.XFree(got)
                    if title.decode(errors="replace") == name:
                        return children[i]
        finally:
            if children:
                lib.XFree(children)
        return None

    def request_close(self, wid):
        """Sends the window manager's close request (WM_DELETE_WINDOW) and returns the time
        just before it went."""
        lib, dpy = self._lib, self._dpy
        ev = xwin._XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        sent = time.monotonic()
        if not lib.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        lib.XFlush(dpy)
        return sent

    def close(self):
        self._lib.XCloseDisplay(self._dpy)


def wait_gone(proc, timeout):
    """Waits for the process to end and returns the time it was seen to, waking the moment it
    ends (Popen.wait with a timeout looks at growing intervals, up to 50 ms apart); the exit
    code too."""
    fd = os.pidfd_open(proc.pid)
    try:
        if not select.select([fd], [], [], timeout)[0]:
            raise RuntimeError("the program did not end within %g s" % timeout)
        gone = time.monotonic()
    finally:
        os.close(fd)
    return gone, proc.wait()


def one_run(session, binary, states, extra_env):
    grabber = Grabber(session.display)
    finder = WindowFinder(session.display)
    try:
        t0 = time.monotonic()
        proc = session.start(binary, extra_env=extra_env)
        wid = None
        while wid is None:
            if proc.poll() is not None:
                raise RuntimeError("the program ended early: %s" % session.stderr_of())
            if time.monotonic() - t0 > 20:
                raise RuntimeError("no window within 20 s")
            wid = finder.find(CAPTION)
        first = None
        while first is None:
            shot = grabber.grab(wid, *CLIENT)
            if shot is not None and shot.min() != shot.max():
                first = time.monotonic() - t0
            if time.monotonic() - t0 > 20:
                raise RuntimeError("no animated frame within 20 s")
        time.sleep(0.25)
        shot = grabber.grab(wid, *CLIENT)
        if shot is None or not states.match(shot):
            raise RuntimeError("a frame after the first is none of the composed states")
        t1 = finder.request_close(wid)
        t2, code = wait_gone(proc, 30)
        gone = t2 - t1
        return first, gone, code
    finally:
        finder.close()
        grabber.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary = os.path.join(sys.argv[1], "vintalume")
    states = reference.States(reference.load_assets(sys.argv[2]), *CLIENT)
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    work = tempfile.mkdtemp(prefix="vl-start-exit-")
    disk_file = os.path.join(work, "disk-audio.raw")
    # (name, environment, the sound server's maker, whether the server is stopped)
    setups = [
        ("no server", {}, None, False),
        ("disk driver", {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": disk_file}, None, False),
        ("dummy driver", {"SDL_AUDIODRIVER": "dummy"}, None, False),
        ("PulseAudio", {}, PulseServer, False),
        ("PipeWire", {}, PipeWireServer, False),
        ("stopped server", {}, PulseServer, True),
    ]
    ok = True
    print("load before: %s" % open("/proc/loadavg").read().strip())
    try:
        for name, env, make_server, stopped in setups:
            firsts, exits = [], []
            for i in range(runs):
                session = NativeSession(os.path.join(work, "%s-%d" % (name.split()[0], i)))
                server = None
                try:
                    extra = dict(env)
                    if make_server is not None:
                        server = make_server(session.work_dir)
                        extra.update(server.client_env())
                        if stopped:
                            server.pause()
                    first, gone, code = one_run(session, binary, states, extra)
                    if (server is not None and not stopped
                            and not poll(lambda: server.playing_clients() == 0, 2)):
                        raise RuntimeError("the server still has a stream after the exit")
                finally:
                    if server is not None:
                        server.close()
                    session.close()
                firsts.append(first)
                exits.append(gone)
                print("%-15s run %d: first animated frame %6.1f ms after exec, exit %6.1f ms "
                      "after the close request (exit code %s)"
                      % (name, i + 1, 1000 * first, 1000 * gone, code), flush=True)
            f, e = statistics.median(firsts), statistics.median(exits)
            met = f <= GOAL_FIRST_FRAME and e <= GOAL_EXIT
            ok = ok and met
            print("%-15s median: first frame %.1f ms (goal at most %.0f), exit %.1f ms (goal at "
                  "most %.0f): %s" % (name, 1000 * f, 1000 * GOAL_FIRST_FRAME, 1000 * e,
                                      1000 * GOAL_EXIT, "met" if met else "NOT met"), flush=True)
    finally:
        subprocess.run(["rm", "-rf", work, disk_file])
    print("load after: %s" % open("/proc/loadavg").read().strip())
    print("goals %s" % ("met" if ok else "NOT met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
