/*
 * Reaches the X11 window behind an SDL window to do what goes past SDL's own calls: hints, icons,
 * visibility events and a made-up unmap. The constructor takes the display and window id once, and
 * the methods that send requests check them first. The last three methods own the two other ways
 * of drawing, X11Enlarged and X11Mapped, making them on demand and remembering a refusal.
 */
#include "window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#include "connection.h"
#include "symbols.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What SDL says of the X11 window behind `window`; false when there is none.
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info)
{
    // SDL reads the version from the struct to learn which layout the caller was built with, so it
    // must be set before the call.
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

X11Connection X11Connection::of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!x11_info(window, info))
        return {};
    return {info.info.x11.display, ConnectionNumber(info.info.x11.display)};
}

X11Window::X11Window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!x11_info(window, info))
        return;
    display_ = info.info.x11.display;
    id_ = info.info.x11.window;
}

// Makes SDL count the window as hidden without asking the server. True when SDL does not hold it
// as shown, whether from the start or after the event below.
bool X11Window::forget_mapped(SDL_Window* window) const
{
    if (id_ == 0 || window == nullptr)
        return true;
    const auto shown = [window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0; };
    if (!shown())
        return true;
    const X11Symbols& x = x11_symbols();
    if (x.XPutBackEvent == nullptr)
        return false;
    auto* d = static_cast<Display*>(display_);
    // The unmap the server sends before it destroys a mapped window; SDL
    // takes it as the window hidden by the desktop.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = d;
    unmap.xunmap.event = static_cast<::Window>(id_);
    unmap.xunmap.window = static_cast<::Window>(id_);
    // The event goes to the head of Xlib's queue, so it is the next one SDL reads when it pumps.
    x.XPutBackEvent(d, &unmap);
    SDL_PumpEvents();
    // Should SDL have let it pass, a hide still finds the unmap it waits
    // for in the queue, and otherwise SDL takes it later.
    const bool hidden = !shown();
    if (!hidden)
        x.XPutBackEvent(d, &unmap);
    return hidden;
}

void X11Window::leave_place_to_window_manager() const
{
    auto* d = static_cast<Display*>(display_);
    if (d == nullptr || id_ == 0)
        return;
    const X11Symbols& x = x11_symbols();
    if (!x.xlib)
        return;
    XSizeHints hints{};
    long supplied = 0;
    if (x.XGetWMNormalHints(d, static_cast<::Window>(id_), &hints, &supplied) == 0)
        return;
    // Only the two position flags are cleared; the hints are written back whole, so size limits
    // set earlier stay in force.
    hints.flags &= ~(USPosition | PPosition);
    x.XSetWMNormalHints(d, static_cast<::Window>(id_), &hints);
}

void X11Window::watch_visibility() const
{
    auto* d = static_cast<Display*>(display_);
    const X11Symbols& x = x11_symbols();
    if (d == nullptr || id_ == 0 || !x.xlib)
        return;
    // Added to what SDL selects, which it never selects again.
    XWindowAttributes a{};
    if (x.XGetWindowAttributes(d, static_cast<::Window>(id_), &a) == 0)
        return;
    // XSelectInput replaces the mask, so the present one is passed along with the new bit; without
    // it SDL would lose its events for this window.
    x.XSelectInput(d, static_cast<::Window>(id_), a.your_event_mask | VisibilityChangeMask);
}

// Gives the window a visibility event is about, or 0 for other events, in which case covered is
// left untouched. A partly hidden window counts as not covered.
std::uint64_t x11_visibility_change(const SDL_Event& e, bool& covered)
{
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify)
        return 0;
    covered = x.xvisibility.state == VisibilityFullyObscured;
    return x.xvisibility.window;
}

bool X11Window::set_icons(std::span<const SizedIcon> icons) const
{
    auto* d = static_cast<Display*>(display_);
    if (d == nullptr || id_ == 0 || icons.empty())
        return false;
    const X11Symbols& x = x11_symbols();
    if (!x.xlib)
        return false;
    // Format 32 is a long a value on the client's side, whatever its width.
    std::vector<long> data;
    // The property is one run of values, each icon as width, height and then its pixels: a 16 x 16
    // icon with 256 pixels takes 258 values. The icons are square, so size serves twice.
    for (const SizedIcon& icon : icons) {
        data.push_back(icon.size);
        data.push_back(icon.size);
        data.insert(data.end(), icon.pixels.begin(), icon.pixels.end());
    }
    x.XChangeProperty(d, static_cast<::Window>(id_), x.XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
    return true;
}

#else

X11Connection X11Connection::of(SDL_Window*)
{
    return {};
}
X11Window::X11Window(SDL_Window*)
{
}
bool X11Window::forget_mapped(SDL_Window*) const
{
    return true;
}
void X11Window::leave_place_to_window_manager() const
{
}
bool X11Window::set_icons(std::span<const SizedIcon>) const
{
    return false;
}
void X11Window::watch_visibility() const
{
}
std::uint64_t x11_visibility_change(const SDL_Event&, bool&)
{
    return 0;
}

#endif

// The old enlargement is dropped before anything else, so pointers returned earlier end here, even
// when the result is null. A refused size and factor is remembered and not tried again until
// another combination has been tried; a success clears the memory.
X11Enlarged* X11Window::enlarge(int width, int height, int factor)
{
    enlarged_.reset();
    if (refused_.width == width && refused_.height == height && refused_.factor == factor)
        return nullptr;
    enlarged_ = X11Enlarged::make(display_, id_, width, height, factor);
    refused_ = enlarged_ ? Refused{} : Refused{width, height, factor};
    return enlarged_.get();
}

X11Mapped* X11Window::mapped()
{
    // make() is asked once for the life of this object, so a null answer is kept too and not
    // sought again at each call.
    if (!mapped_asked_) {
        mapped_asked_ = true;
        mapped_ = X11Mapped::make(display_, id_);
    }
    return mapped_.get();
}

// Keeps the present enlargement while size and factor match, and otherwise replaces it through
// enlarge(). The result belongs to this object and holds only until the next replacement.
X11Enlarged* X11Window::enlarged_for(int width, int height, int factor)
{
    const X11Enlarged* e = enlarged_.get();
    if (e != nullptr && e->width() == width && e->height() == height && e->factor() == factor)
        return enlarged_.get();
    return enlarge(width, height, factor);
}

}  // namespace vl::sdl
