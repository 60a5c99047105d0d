#include "enlarged.h"

#include "faults.h"
#include "symbols.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Whether the server keeps depth-24 pixmaps as the client pixels are laid
// out: 32 bits a pixel, 0x00RRGGBB in this machine's byte order.
bool holds_client_layout(Display* d, const X11Symbols& x)
{
    const std::uint32_t probe = 1;
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    if (ImageByteOrder(d) != (little ? LSBFirst : MSBFirst))
        return false;
    int count = 0;
    XPixmapFormatValues* formats = x.XListPixmapFormats(d, &count);
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
    if (formats != nullptr)
        x.XFree(formats);
    return found;
}

// Whether the server has shared pixmaps and XRender, and keeps pixmaps as
// the client pixels are laid out. Asked once for the connection: a server
// without the extension would have Xlib say so on stderr at every asking.
bool server_enlarges(Display* d, const X11Symbols& x)
{
    static Display* asked = nullptr;
    static bool answer = false;
    if (d == asked)
        return answer;
    asked = d;
    int major = 0, minor = 0, event = 0, error = 0;
    Bool shared_pixmaps = False;
    answer = x.XShmQueryVersion(d, &major, &minor, &shared_pixmaps) && shared_pixmaps &&
             x.XShmPixmapFormat(d) == ZPixmap && x.XRenderQueryExtension(d, &event, &error) &&
             holds_client_layout(d, x);
    return answer;
}

}  // namespace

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
    const X11Symbols& x = x11_symbols();
    auto* d = static_cast<Display*>(display);
    if (!(x.xlib && x.xext && x.xrender) || d == nullptr || window == 0 || width <= 0 || height <= 0 || factor < 2 ||
        width > 32767 / factor || height > 32767 / factor)
        return nullptr;
    if (!server_enlarges(d, x))
        return nullptr;
    XWindowAttributes a{};
    if (!x.XGetWindowAttributes(d, static_cast<Window>(window), &a))
        return nullptr;
    XRenderPictFormat* rgb = x.XRenderFindStandardFormat(d, PictStandardRGB24);
    XRenderPictFormat* shown = x.XRenderFindVisualFormat(d, a.visual);
    if (rgb == nullptr || shown == nullptr)
        return nullptr;

    auto e = std::make_unique<X11Enlarged>(width, height, factor);
    Handles& h = *e->x_;
    h.display = d;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    h.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (h.segment.shmid < 0)
        return nullptr;
    void* memory = shmat(h.segment.shmid, nullptr, 0);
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
    h.attached = x.XShmAttach(d, &h.segment) != 0;
    x.XSync(d, False);
    // Gone with the last detach, even if the process ends without one.
    shmctl(h.segment.shmid, IPC_RMID, nullptr);
    if (!h.attached || x11_refusals() != refused) {
        h.attached = false;
        return nullptr;
    }
    h.pixmap = x.XShmCreatePixmap(d, static_cast<Window>(window), h.segment.shmaddr, &h.segment, width, height, 24);
    h.source = x.XRenderCreatePicture(d, h.pixmap, rgb, 0, nullptr);
    h.window = x.XRenderCreatePicture(d, static_cast<Window>(window), shown, 0, nullptr);
    // Each window pixel takes the client pixel it falls in.
    x.XRenderSetPictureFilter(d, h.source, FilterNearest, nullptr, 0);
    XTransform t{};
    t.matrix[0][0] = t.matrix[1][1] = XDoubleToFixed(1.0 / factor);
    t.matrix[2][2] = XDoubleToFixed(1.0);
    x.XRenderSetPictureTransform(d, h.source, &t);
    x.XSync(d, False);
    if (x11_refusals() != refused)
        return nullptr;
    return e;
}

X11Enlarged::X11Enlarged(int width, int height, int factor)
    : x_(std::make_unique<Handles>()), width_(width), height_(height), factor_(factor)
{
}

X11Enlarged::~X11Enlarged()
{
    const X11Symbols& x = x11_symbols();
    Handles& h = *x_;
    if (h.window != 0)
        x.XRenderFreePicture(h.display, h.window);
    if (h.source != 0)
        x.XRenderFreePicture(h.display, h.source);
    if (h.pixmap != 0)
        x.XFreePixmap(h.display, h.pixmap);
    if (h.attached) {
        x.XShmDetach(h.display, &h.segment);
        x.XSync(h.display, False);  // the server lets go before the memory goes
    }
    if (pixels_ != nullptr)
        shmdt(pixels_);
}

void X11Enlarged::show(std::span<const SDL_Rect> changed)
{
    const X11Symbols& x = x11_symbols();
    Handles& h = *x_;
    const int n = factor_;
    for (const SDL_Rect& r : changed)
        x.XRenderComposite(h.display, PictOpSrc, h.source, 0, h.window, n * r.x, n * r.y, 0, 0, n * r.x, n * r.y,
                           static_cast<unsigned>(n * r.w), static_cast<unsigned>(n * r.h));
    x.XSync(h.display, False);
}

#else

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
