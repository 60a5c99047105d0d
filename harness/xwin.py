"""Finding, measuring, photographing and closing a program's window on an X display.

Shared by the end-to-end checks of both builds; everything goes through the standard X tools
(xdotool, xwininfo, ImageMagick's import) except the close request, which needs a client message
that those tools do not send and is sent here through libX11.
"""
import ctypes
import ctypes.util
import io
import re
import subprocess
import time

import numpy as np
from PIL import Image

IMPORT = "/usr/bin/import"  # ImageMagick's; another 'convert'/'import' may come first on PATH


class XError(Exception):
    pass


def _run(argv, env, timeout=20):
    return subprocess.run(argv, env=env, capture_output=True, timeout=timeout)


def find_windows(name_regex, env, visible=True):
    argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name_regex]
    out = _run(argv, env).stdout.decode()
    return [int(w) for w in out.split()]


def windows_of_process(pid, env, visible=True):
    """The windows whose _NET_WM_PID is pid: found by the program that made them, not by name."""
    argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--pid", str(pid)]
    out = _run(argv, env).stdout.decode()
    return [int(w) for w in out.split()]


def window_icons(wid, env):
    """The images of the window's _NET_WM_ICON in their order, each as 0xAARRGGBB values, rows
    top first; [] when it has none. Fails on one that ends inside its image."""
    # -len: all of it (xprop stops at a quarter of a megabyte unless told).
    out = _run(["xprop", "-len", "4194304", "-id", str(wid), "-notype", "32c", "_NET_WM_ICON"],
               env).stdout.decode(errors="replace")
    if "=" not in out:
        return []
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons = []
    while values:
        w, h = values[0], values[1]
        if len(values) < 2 + w * h:
            raise XError("_NET_WM_ICON ends inside its %dx%d image" % (w, h))
        icons.append(np.array(values[2:2 + w * h], np.uint32).reshape(h, w))
        values = values[2 + w * h:]
    return icons


def window_title(wid, env):
    """The window's title as the window manager reads it (_NET_WM_NAME, else WM_NAME), or None."""
    for prop in ("_NET_WM_NAME", "WM_NAME"):
        out = _run(["xprop", "-id", str(wid), prop], env).stdout.decode(errors="replace")
        m = re.search(r'= "(.*)"\s*$', out)
        if m:
            return m.group(1)
    return None


def wait_for_window(name_regex, env, timeout, visible=True, poll=0.05):
    """The first window whose name matches, polling until timeout seconds have passed."""
    end = time.monotonic() + timeout
    while True:
        found = find_windows(name_regex, env, visible)
        if found:
            return found[0]
        if time.monotonic() > end:
            raise XError("no window named /%s/ within %g s" % (name_regex, timeout))
        time.sleep(poll)


def geometry(wid, env):
    """(x, y, width, height, viewable) of a window, from xwininfo."""
    out = _run(["xwininfo", "-id", str(wid)], env).stdout.decode()
    def field(label):
        m = re.search(r"%s:\s+(-?\d+)" % label, out)
        if not m:
            raise XError("xwininfo gave no %s for window %d" % (label, wid))
        return int(m.group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"), "IsViewable" in out)


def frame_extents(wid, env):
    """(left, right, top, bottom) from the window manager's _NET_FRAME_EXTENTS, or None."""
    r = subprocess.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], env=env,
                       capture_output=True, text=True)
    if "=" not in r.stdout:
        return None
    values = [int(v) for v in r.stdout.split("=", 1)[1].replace(",", " ").split()]
    return tuple(values) if len(values) == 4 else None


def capture(wid, env, crop=None):
    """The window's picture as a height x width x 3 array; crop = (x, y, w, h) within it."""
    r = _run([IMPORT, "-window", str(wid), "png:-"], env)
    if r.returncode != 0 or not r.stdout:
        raise XError("import failed for window %d: %s" % (wid, r.stderr.decode().strip()))
    shot = np.asarray(Image.open(io.BytesIO(r.stdout)).convert("RGB"))
    if crop:
        x, y, w, h = crop
        shot = shot[y:y + h, x:x + w]
    return shot


def save_png(shot, path):
    Image.fromarray(shot).save(path)


def press(wid, keys, env):
    """Focuses the window and types keys through the XTEST extension, as a user would."""
    r = _run(["xdotool", "windowfocus", "--sync", str(wid), "key"] + list(keys), env)
    if r.returncode != 0:
        raise XError("xdotool key failed: %s" % r.stderr.decode().strip())


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _send_client_message(display, wid, message_type, data, to_root=False):
    """Sends a 32-bit ClientMessage about the window: to the window itself, or to the root
    window for the window manager (with the substructure masks it listens to)."""
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise XError("cannot open display %s" % display)
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = lib.XInternAtom(dpy, message_type.encode(), 0)
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.data[i] = lib.XInternAtom(dpy, v.encode(), 0) if isinstance(v, str) else v
        if to_root:
            mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
            target = lib.XDefaultRootWindow(dpy)
        else:
            mask, target = 0, wid
        if not lib.XSendEvent(dpy, target, 0, mask, ctypes.byref(ev)):
            raise XError("XSendEvent failed")
        lib.XFlush(dpy)
    finally:
        lib.XCloseDisplay(dpy)


def request_close(wid, display):
    """Asks the window to close the way a window manager does: a WM_DELETE_WINDOW message of the
    WM_PROTOCOLS kind. The client decides what to do with it; nothing is destroyed or killed."""
    _send_client_message(display, wid, "WM_PROTOCOLS", ["WM_DELETE_WINDOW", 0])  # 0: CurrentTime


def net_wm_state(wid, display, add, *states):
    """Asks the window manager to add or remove window states, as a desktop's buttons do."""
    names = list(states[:2]) + [0] * (2 - len(states[:2]))
    # The last 1 says the request comes from an application.
    _send_client_message(display, wid, "_NET_WM_STATE", [1 if add else 0] + names + [1], to_root=True)
