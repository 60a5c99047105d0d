// The SDL back end's placement reports: what SDL said of a window's state and
// size in one batch of events, told to the core as one event.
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

}  // namespace vl::sdl
