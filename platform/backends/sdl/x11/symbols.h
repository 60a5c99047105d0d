// The calls of the X11 libraries the back end makes, looked up at run time
// from the libraries as the system has them: the program links none of them,
// and goes without what a system lacks. One list, loaded once. For the files
// of this folder only: it brings in the X11 headers, whose names (Window,
// None, Bool ...) clash with ordinary identifiers.
#pragma once

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

// Each call as X(library, name): libX11, its shared-memory extension in
// libXext, XRender in libXrender.
#define VL_X11_SYMBOLS(X)                 \
    X(xlib, XAllocColor)                  \
    X(xlib, XChangeProperty)              \
    X(xlib, XCreateGC)                    \
    X(xlib, XCreateImage)                 \
    X(xlib, XFree)                        \
    X(xlib, XFreeGC)                      \
    X(xlib, XFreePixmap)                  \
    X(xlib, XGetWindowAttributes)         \
    X(xlib, XGetWMNormalHints)            \
    X(xlib, XGetWindowProperty)           \
    X(xlib, XInternAtom)                  \
    X(xlib, XListPixmapFormats)           \
    X(xlib, XPutBackEvent)                \
    X(xlib, XPutImage)                    \
    X(xlib, XQueryColors)                 \
    X(xlib, XSelectInput)                 \
    X(xlib, XSetErrorHandler)             \
    X(xlib, XSetIOErrorHandler)           \
    X(xlib, XSetWMNormalHints)            \
    X(xlib, XSync)                        \
    X(xext, XShmAttach)                   \
    X(xext, XShmCreatePixmap)             \
    X(xext, XShmDetach)                   \
    X(xext, XShmPixmapFormat)             \
    X(xext, XShmQueryVersion)             \
    X(xrender, XRenderComposite)          \
    X(xrender, XRenderCreatePicture)      \
    X(xrender, XRenderFindStandardFormat) \
    X(xrender, XRenderFindVisualFormat)   \
    X(xrender, XRenderFreePicture)        \
    X(xrender, XRenderQueryExtension)     \
    X(xrender, XRenderSetPictureFilter)   \
    X(xrender, XRenderSetPictureTransform)

namespace vl::sdl {

struct X11Symbols {
#define VL_X11_MEMBER(library, name) decltype(&::name) name = nullptr;
    VL_X11_SYMBOLS(VL_X11_MEMBER)
#undef VL_X11_MEMBER
    // Whether every call of that library is there.
    bool xlib = false;
    bool xext = false;
    bool xrender = false;
};

// The calls, looked up on the first use and kept for the life of the process
// (the libraries stay loaded, as SDL keeps libX11). Only for a program on an
// X11 display: SDL has loaded libX11 by then.
const X11Symbols& x11_symbols();

}  // namespace vl::sdl

#endif
