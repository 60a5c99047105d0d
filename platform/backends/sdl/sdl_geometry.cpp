// The SDL back end's placement reports: what SDL said of a window's state and
// size in one batch of events, told to the core as one event; the frame the
// desktop draws; and the limits of a window's size.
#include <cstdint>

#include "sdl_backend.h"

namespace vl::sdl {

// After a batch of SDL events, tells the core at most one change of state
// or size per window: on X11 a maximise arrives as a size and a state
// change in either order, and the core should see one maximise.
void SdlBackend::report_geometry(Window& w)
{
    if (!w.geometry_changed)
        return;
    w.geometry_changed = false;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.sdl.get(), &cw, &ch);
    // A size between two whole factors leaves the client the smaller one.
    cw /= w.units;
    ch /= w.units;
    const bool resized = cw != w.core_width || ch != w.core_height;
    Event e{.window = w.hwnd, .width = cw, .height = ch};
    switch (w.seen_state) {
    case ShowState::Hidden:
        return;
    case ShowState::Minimized:
        if (w.core_state == ShowState::Minimized)
            return;
        e.kind = EventKind::Minimized;
        e.width = e.height = 0;
        w.core_state = ShowState::Minimized;
        pending_.push_back(e);
        return;
    case ShowState::Maximized:
        if (w.core_state == ShowState::Maximized && !resized)
            return;
        e.kind = EventKind::Maximized;
        break;
    case ShowState::Normal:
        if (w.core_state != ShowState::Normal)
            e.kind = EventKind::Restored;
        else if (resized)
            e.kind = EventKind::Resized;
        else
            return;
        break;
    }
    w.core_state = w.seen_state;
    w.core_width = cw;
    w.core_height = ch;
    pending_.push_back(e);
}

// Tells the core the frame the desktop draws around a window once it says
// (on X11 its _NET_FRAME_EXTENTS, which a window manager sets when it takes
// the window on), so that the window with its frame has the outer size the
// program asked for. Without a window manager nothing is said, and the core
// keeps its own frame metrics. Told once, for the window as first shown
// normal: a window manager draws a maximised window with less frame
// (openbox none at the sides), and that change comes in events apart from
// the maximise itself, so a later one could be taken for the normal frame.
void SdlBackend::report_frame(Window& w)
{
    if (w.frame_told || w.gone || w.seen_state != ShowState::Normal || w.core_state != ShowState::Normal)
        return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.sdl.get(), &top, &left, &bottom, &right) != 0)
        return;
    if (top == 0 && left == 0 && bottom == 0 && right == 0)
        return;  // nobody has said
    if (top < 0 || left < 0 || bottom < 0 || right < 0)
        return;  // beyond any frame: another client's, not a window manager's
    // In client pixels, rounded up: the window and its frame then fit in
    // the outer size the program asked for, enlarged. In 64 bits: another
    // client may have said any value.
    const auto in_client_pixels = [&w](int n) { return static_cast<int>((std::int64_t{n} + w.units - 1) / w.units); };
    top = in_client_pixels(top);
    left = in_client_pixels(left);
    bottom = in_client_pixels(bottom);
    right = in_client_pixels(right);
    w.frame_told = true;
    pending_.push_back(Event{.kind = EventKind::Framed, .window = w.hwnd, .frame = RECT{left, top, right, bottom}});
}

// Whether the native window is larger than the core lets a client be: the
// user sized it past the limits where no window manager holds them, and the
// core's resize back has not landed yet. Its surface is not asked for then,
// or SDL would allocate it at that size.
bool SdlBackend::beyond_limits(const Window& w)
{
    if (w.max_width <= 0 || w.max_height <= 0)
        return false;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.sdl.get(), &cw, &ch);
    return cw > w.units * w.max_width || ch > w.units * w.max_height;
}

}  // namespace vl::sdl
