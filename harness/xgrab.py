"""Fast screenshots of one X window through libX11's XGetImage, a few milliseconds each.

ImageMagick's import costs a new X connection and a PNG per picture, about a tenth of a second;
counting steps at 50 pictures a second needs a connection kept open and the pixels as they are.
X errors (a window that is unmapped or gone) do not end the process: the grab returns None.
"""
import ctypes
import ctypes.util

import numpy as np

_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(-1).value


class _XImage(ctypes.Structure):
    pass


_DESTROY = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))
_XImage._fields_ = [
    ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
    ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
    ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
    ("create_image", ctypes.c_void_p), ("destroy_image", _DESTROY),
]

_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class Grabber:
    def __init__(self, display):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(_WindowAttributes)]
        lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._lib = lib
        self._errors = 0

        def on_error(_display, _event):
            self._errors += 1
            return 0
        self._handler = _ERROR_HANDLER(on_error)  # kept alive as long as the grabber
        lib.XSetErrorHandler(self._handler)
        self._dpy = lib.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError("cannot open display %s" % display)

    def close(self):
        if self._dpy:
            self._lib.XCloseDisplay(self._dpy)
            self._dpy = None

    def size(self, wid):
        """(width, height, viewable) of the window, or None if it is gone."""
        attrs = _WindowAttributes()
        if not self._lib.XGetWindowAttributes(self._dpy, wid, ctypes.byref(attrs)):
            return None
        return attrs.width, attrs.height, attrs.map_state == 2  # IsViewable

    def grab(self, wid, width=None, height=None):
        """The window's pixels as a height x width x 3 RGB array, or None on an X error."""
        if width is None or height is None:
            s = self.size(wid)
            if s is None or not s[2]:
                return None
            width, height = s[0], s[1]
        before = self._errors
        img = self._lib.XGetImage(self._dpy, wid, 0, 0, width, height, _ALL_PLANES, _ZPIXMAP)
        self._lib.XSync(self._dpy, 0)
        if not img or self._errors != before:
            return None
        try:
            im = img.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError("%d bits per pixel; only 32 is read" % im.bits_per_pixel)
            raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            px = np.frombuffer(raw, np.uint8).reshape(im.height, im.bytes_per_line // 4, 4)
            return np.ascontiguousarray(px[:, :im.width, 2::-1])  # stored B, G, R, unused
        finally:
            img.contents.destroy_image(img)
