/*
 * Lets the X server enlarge the client pixels itself: they lie in a shared-memory segment that the
 * server also sees as a pixmap, and XRender scales that pixmap into the window. make checks the
 * libraries, the server and the window's format before it builds anything, then makes segment,
 * pixmap and pictures in that order. After pixels change, show has the server redraw the given
 * rectangles. Refusals arrive asynchronously through the count in x11_refusals, so the count is
 * compared only after an XSync.
 */
#include "x11_enlarged.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include "x11_calls.h"
#include "x11_faults.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The calls needed from Xlib, its shared-memory extension and XRender, from
// the libraries as the system has them: the program links none of them, and
// without one it shows the window the plain way.
struct Calls {
    decltype(&XSync) sync = nullptr;
    decltype(&XGetWindowAttributes) get_attributes = nullptr;
    decltype(&XListPixmapFormats) list_pixmap_formats = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XFreePixmap) free_pixmap = nullptr;
    decltype(&XShmQueryVersion) shm_query_version = nullptr;
    decltype(&XShmPixmapFormat) shm_pixmap_format = nullptr;
    decltype(&XShmAttach) shm_attach = nullptr;
    decltype(&XShmDetach) shm_detach = nullptr;
    decltype(&XShmCreatePixmap) shm_create_pixmap = nullptr;
    decltype(&XRenderQueryExtension) render_query = nullptr;
    decltype(&XRenderFindStandardFormat) find_standard_format = nullptr;
    decltype(&XRenderFindVisualFormat) find_visual_format = nullptr;
    decltype(&XRenderCreatePicture) create_picture = nullptr;
    decltype(&XRenderFreePicture) free_picture = nullptr;
    decltype(&XRenderSetPictureFilter) set_filter = nullptr;
    decltype(&XRenderSetPictureTransform) set_transform = nullptr;
    decltype(&XRenderComposite) composite = nullptr;
    // True only if each lookup succeeded; the chain in calls stops at the first one missing and
    // leaves the later pointers null.
    bool complete = false;
};

const Calls& calls()
{
    // Looked up once, on first use; a failure is kept too, so a missing library is not searched
    // for again.
    static const Calls c = [] {
        Calls x;
        // Held for the life of the process, as SDL holds the first two.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* ext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
        void* render = dlopen("libXrender.so.1", RTLD_NOW | RTLD_LOCAL);
        x.complete =
            take_call(x11, "XSync", x.sync) && take_call(x11, "XGetWindowAttributes", x.get_attributes) &&
            take_call(x11, "XListPixmapFormats", x.list_pixmap_formats) && take_call(x11, "XFree", x.free) &&
            take_call(x11, "XFreePixmap", x.free_pixmap) && take_call(ext, "XShmQueryVersion", x.shm_query_version) &&
            take_call(ext, "XShmPixmapFormat", x.shm_pixmap_format) && take_call(ext, "XShmAttach", x.shm_attach) &&
            take_call(ext, "XShmDetach", x.shm_detach) && take_call(ext, "XShmCreatePixmap", x.shm_create_pixmap) &&
            take_call(render, "XRenderQueryExtension", x.render_query) &&
            take_call(render, "XRenderFindStandardFormat", x.find_standard_format) &&
            take_call(render, "XRenderFindVisualFormat", x.find_visual_format) &&
            take_call(render, "XRenderCreatePicture", x.create_picture) &&
            take_call(render, "XRenderFreePicture", x.free_picture) &&
            take_call(render, "XRenderSetPictureFilter", x.set_filter) &&
            take_call(render, "XRenderSetPictureTransform", x.set_transform) &&
            take_call(render, "XRenderComposite", x.composite);
        return x;
    }();
    return c;
}

// Whether the server keeps depth-24 pixmaps as the client pixels are laid
// out: 32 bits a pixel, 0x00RRGGBB in this machine's byte order.
bool holds_client_layout(Display* d, const Calls& x)
{
    // The lowest byte of 1 comes first in memory on a little-endian machine, which tells this
    // machine's order to compare with the server's.
    const std::uint32_t probe = 1;
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    if (ImageByteOrder(d) != (little ? LSBFirst : MSBFirst))
        return false;
    int count = 0;
    XPixmapFormatValues* formats = x.list_pixmap_formats(d, &count);
    bool found = false;
    // Depth 24 may also be stored at 24 bits a pixel; rows would then be 3 bytes a pixel and not
    // match the 4-byte client pixels.
    for (int i = 0; i < count; ++i)
        found = found || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
    if (formats != nullptr)
        x.free(formats);
    return found;
}

}  // namespace

// A zero id, or attached being false, means that step was not reached, which lets the destructor
// clean up after make gives up halfway.
struct X11Enlarged::Handles {
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    Pixmap pixmap = 0;
    Picture source = 0;
    Picture window = 0;
};

std::unique_ptr<X11Enlarged> X11Enlarged::make(void* display, std::uint64_t window, int width, int height, int factor)
{
    const Calls& x = calls();
    auto* d = static_cast<Display*>(display);
    // X11 coordinates are signed 16-bit, so the enlarged size must stay within 32767. Dividing the
    // limit avoids overflowing the product: at factor 3 the widest is 10922, enlarged to 32766.
    // Factor 1 needs no enlarging and is turned down.
    if (!x.complete || d == nullptr || window == 0 || width <= 0 || height <= 0 || factor < 2 ||
        width > 32767 / factor || height > 32767 / factor)
        return nullptr;
    int major = 0, minor = 0, event = 0, error = 0;
    Bool shared_pixmaps = False;
    if (!x.shm_query_version(d, &major, &minor, &shared_pixmaps) || !shared_pixmaps ||
        x.shm_pixmap_format(d) != ZPixmap || !x.render_query(d, &event, &error) || !holds_client_layout(d, x))
        return nullptr;
    XWindowAttributes a{};
    if (!x.get_attributes(d, static_cast<Window>(window), &a))
        return nullptr;
    // This format has no alpha, so the top byte of each client pixel is ignored.
    XRenderPictFormat* rgb = x.find_standard_format(d, PictStandardRGB24);
    XRenderPictFormat* shown = x.find_visual_format(d, a.visual);
    if (rgb == nullptr || shown == nullptr)
        return nullptr;

    // From here on an early return destroys e, and its destructor releases whatever has been
    // recorded in h and pixels_.
    auto e = std::make_unique<X11Enlarged>(width, height, factor);
    Handles& h = *e->x_;
    h.display = d;
    // Four bytes a pixel with no padding between rows: 640 x 480 takes 1228800 bytes.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    h.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (h.segment.shmid < 0)
        return nullptr;
    void* memory = shmat(h.segment.shmid, nullptr, 0);
    // The destructor knows only of attached memory, so the segment has to be removed here or it
    // would outlive the process.
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(h.segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    h.segment.shmaddr = static_cast<char*>(memory);
    h.segment.readOnly = False;
    e->pixels_ = static_cast<std::uint32_t*>(memory);
    // A server on another machine refuses the segment: the refusal is
    // counted, not fatal.
    const unsigned long refused = x11_refusals();
    h.attached = x.shm_attach(d, &h.segment) != 0;
    // The round trip makes any refusal of the attach show in the count, and has the server
    // attached before the segment is marked for removal.
    x.sync(d, False);
    // Gone with the last detach, even if the process ends without one.
    shmctl(h.segment.shmid, IPC_RMID, nullptr);
    // With attached cleared the destructor sends no detach for a segment the server never took; it
    // still unmaps the memory on this side.
    if (!h.attached || x11_refusals() != refused) {
        h.attached = false;
        return nullptr;
    }
    // The pixmap is the segment itself, not a copy, so what is written to pixels_ is what the
    // server reads. The ids are handed out on this side without waiting, so they are nonzero even
    // if the server refuses; the count after the last sync tells.
    h.pixmap = x.shm_create_pixmap(d, static_cast<Window>(window), h.segment.shmaddr, &h.segment, width, height, 24);
    h.source = x.create_picture(d, h.pixmap, rgb, 0, nullptr);
    h.window = x.create_picture(d, static_cast<Window>(window), shown, 0, nullptr);
    // Each window pixel takes the client pixel it falls in.
    x.set_filter(d, h.source, FilterNearest, nullptr, 0);
    // The transform leads from window pixels back to client pixels, hence 1/factor. At factor 2,
    // window pixel 5 has its centre at 5.5, which maps to 2.75 and so takes client pixel 2.
    XTransform t{};
    t.matrix[0][0] = t.matrix[1][1] = XDoubleToFixed(1.0 / factor);
    t.matrix[2][2] = XDoubleToFixed(1.0);
    x.set_transform(d, h.source, &t);
    x.sync(d, False);
    if (x11_refusals() != refused)
        return nullptr;
    return e;
}

X11Enlarged::X11Enlarged(int width, int height, int factor)
    : x_(std::make_unique<Handles>()), width_(width), height_(height), factor_(factor)
{
}

// Releases what make got to, the last made first. The display must still be open.
X11Enlarged::~X11Enlarged()
{
    const Calls& x = calls();
    Handles& h = *x_;
    if (h.window != 0)
        x.free_picture(h.display, h.window);
    if (h.source != 0)
        x.free_picture(h.display, h.source);
    if (h.pixmap != 0)
        x.free_pixmap(h.display, h.pixmap);
    if (h.attached) {
        x.shm_detach(h.display, &h.segment);
        x.sync(h.display, False);  // the server lets go before the memory goes
    }
    if (pixels_ != nullptr)
        shmdt(pixels_);
}

// Takes rectangles in client pixels: at factor 2, one at 10,20 of 30 x 40 redraws the window at
// 20,40 of 60 x 80. The source position is given in enlarged pixels as well, since the transform
// is applied to it.
void X11Enlarged::show(std::span<const SDL_Rect> changed)
{
    const Calls& x = calls();
    Handles& h = *x_;
    const int n = factor_;
    for (const SDL_Rect& r : changed)
        x.composite(h.display, PictOpSrc, h.source, 0, h.window, n * r.x, n * r.y, 0, 0, n * r.x, n * r.y,
                    static_cast<unsigned>(n * r.w), static_cast<unsigned>(n * r.h));
    // The server reads the shared memory when it gets to the request; once this returns, the
    // pixels can be written again without spoiling what is being drawn.
    x.sync(h.display, False);
}

#else

// Empty but complete, as the constructor and destructor below need a whole type.
struct X11Enlarged::Handles {};
std::unique_ptr<X11Enlarged> X11Enlarged::make(void*, std::uint64_t, int, int, int)
{
    return nullptr;
}
X11Enlarged::X11Enlarged(int width, int height, int factor)
    : x_(std::make_unique<Handles>()), width_(width), height_(height), factor_(factor)
{
}
X11Enlarged::~X11Enlarged() = default;
void X11Enlarged::show(std::span<const SDL_Rect>)
{
}

#endif

}  // namespace vl::sdl
