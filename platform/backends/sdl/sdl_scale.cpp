// The SDL back end's view of the desktop's scale. On X11 it is the factor the
// desktop's toolkits use: GDK_SCALE where set, else Xft.dpi from the X
// resources (96 = 1); SDL itself knows neither. On Wayland SDL asks for a
// buffer of the output's scale itself (a window made high-density): its
// windows stay in client pixels, and the window surface is enlarged block by
// block into the buffer.
#include "sdl_backend.h"
#include "whole_scale.h"
#include "x11/resources.h"

namespace vl::sdl {

SdlBackend::SdlBackend()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0)
        return;
    // The X11 connection is reached through a window: a hidden one, made
    // only to find it, so that the first real window has its size at once.
    WindowPtr probe(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN));
    if (!probe)
        return;
    x11_ = X11Connection::of(probe.get());
    watch_x11_resources(x11_.display);
    units_ = desktop_units();
}

int SdlBackend::desktop_units()
{
    if (x11_.display == nullptr)
        return 1;
    if (const std::optional<int> forced = gdk_scale(SDL_getenv("GDK_SCALE")))
        return *forced;
    return whole_factor(xft_scale(x11_resources(x11_.display)).value_or(1.0));
}

void SdlBackend::follow_scale()
{
    const int units = desktop_units();
    if (units == units_)
        return;
    units_ = units;
    display_touched_ = true;
    for (auto& [hwnd, w] : windows_) {
        if (w->gone)
            continue;
        w->units = units;
        SDL_Window* s = w->sdl.get();
        if (w->max_width > 0 && w->max_height > 0)
            SDL_SetWindowMaximumSize(s, units * w->max_width, units * w->max_height);
        if (w->seen_state == ShowState::Maximized)
            w->geometry_changed = true;  // the screen it fills is another client now
        else
            SDL_SetWindowSize(s, units * w->core_width, units * w->core_height);
        pending_.push_back(Event{.kind = EventKind::Expose, .window = hwnd});
    }
    for (auto& [id, b] : boxes_) {
        b->units = units;
        SDL_SetWindowSize(b->sdl.get(), units * b->layout.width, units * b->layout.height);
        paint(*b);
    }
}

}  // namespace vl::sdl
