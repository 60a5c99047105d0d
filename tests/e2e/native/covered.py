"""The native program's window covered by another client's window: while all of it is covered,
nothing is sent to the display (the ticks go on); covered but for a strip, it goes on
presenting; when the cover goes, the window shows the composed picture of the moment at once.
What the program sends is counted as its writes to the X server's socket (strace on all its
threads). Used by test_covered.py."""
import ctypes
import ctypes.util
import os
import re
import subprocess
import time

from harness import watching
from harness.cases import expect

# (name, the cover's rectangle on the screen from the window's, whether the window still shows)
COVERS = [
    ("covered whole", lambda x, y, w, h: (0, 0, 4000, 4000), False),
    ("covered but for a strip of 4 pixels", lambda x, y, w, h: (0, 0, x + w - 4, 4000), True),
]
COUNT_FOR = 2.0   # seconds of writes counted in each state
SHOWN_AT_ONCE = 0.15  # from the cover's going to the screenshot that must be exact


class Cover:
    """A window of another client, mapped over the screen's rectangle until closed."""

    def __init__(self, display, rect):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.dpy = lib.XOpenDisplay(display.encode())
        expect(self.dpy, "cannot open display %s" % display)
        x, y, w, h = rect
        self.win = lib.XCreateSimpleWindow(self.dpy, lib.XDefaultRootWindow(self.dpy), x, y, w, h,
                                           0, 0, 0x336699)
        lib.XMapRaised(self.dpy, self.win)
        lib.XSync(self.dpy, 0)

    def close(self):
        self.lib.XDestroyWindow(self.dpy, self.win)
        self.lib.XSync(self.dpy, 0)
        self.lib.XCloseDisplay(self.dpy)


def x_socket_writes(pid, seconds):
    """How many writes the program makes to its sockets (the X connection; the case runs with
    no sound server) in `seconds`, on every thread."""
    proc = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=write,writev,sendmsg,sendto",
                             "-e", "signal=none", "-p", str(pid)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(seconds)
    proc.terminate()
    said = proc.communicate(timeout=20)[1]
    sockets = socket_fds(pid)
    writes = [l for l in said.splitlines() if re.search(r"\b(write|writev|sendmsg|sendto)\((\d+)", l)
              and int(re.search(r"\((\d+)", l).group(1)) in sockets]
    return len(writes)


def socket_fds(pid):
    fds = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith("socket:"):
                fds.add(int(fd))
        except OSError:
            pass
    return fds


def cover_and_uncover(proc, wid, env, display, states, name, rect_of, shows, save):
    """Covers the program's window as COVERS says, counts what it sends then, takes the cover
    away and checks the first screenshot; returns (writes visible, writes covered)."""
    visible = x_socket_writes(proc.pid, COUNT_FOR)
    expect(visible > 0, "no writes to the display counted while the window shows: the count "
           "sees nothing")
    x, y, w, h, _ = watching.xwin.geometry(wid, env)
    cover = Cover(display, rect_of(x, y, w, h))
    try:
        time.sleep(0.3)  # the server's news of the window covered, taken in
        covered = x_socket_writes(proc.pid, COUNT_FOR)
        expect(proc.poll() is None, "the program ended while covered")
    finally:
        cover.close()
    time.sleep(SHOWN_AT_ONCE)
    shot = watching.try_capture(wid, env)
    expect(shot is not None, "no screenshot after the cover went")
    if not states.match(shot):
        n, diff = states.nearest(shot)
        path = save(shot, "uncovered-%d.png" % len(name))
        expect(False, "%s: %.2f s after the cover went the window shows no composed picture "
               "(nearest state %d, %d pixels differ; %s)" % (name, SHOWN_AT_ONCE, n, diff, path))
    if shows:
        expect(covered > 0, "%s: nothing sent in %.0f s although part of the window shows"
               % (name, COUNT_FOR))
    else:
        expect(covered == 0, "%s: %d writes to the display in %.0f s, none wanted"
               % (name, covered, COUNT_FOR))
    return visible, covered
