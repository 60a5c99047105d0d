// The SDL back end's view of the desktop's scale. On X11 it is the factor the
// desktop's toolkits use: GDK_SCALE where set, else Xft.dpi from the X
// resources (96 = 1); SDL itself knows neither. On Wayland SDL asks for a
// buffer of the output's scale itself (a window made high-density): its
// windows stay in client pixels, and the window surface is enlarged block by
// block into the buffer.
#include <algorithm>
#include <cstdint>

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
        if (w->seen_state == ShowState::Maximized) {
            w->geometry_changed = true;  // the screen it fills is another client now
        } else {
            SDL_SetWindowSize(s, units * w->core_width, units * w->core_height);
            keep_on_work_area(*w);
            // The core holds the client to the new work area; the native
            // window is sized to what it keeps.
            if (w->seen_state == ShowState::Normal)
                pending_.push_back(Event{
                    .kind = EventKind::Resized, .window = hwnd, .width = w->core_width, .height = w->core_height});
        }
        pending_.push_back(Event{.kind = EventKind::Expose, .window = hwnd});
    }
    for (auto& [id, b] : boxes_) {
        b->units = units;
        SDL_SetWindowSize(b->sdl.get(), units * b->layout.width, units * b->layout.height);
        paint(*b);
    }
}

// Moves the window so that it and its frame lie on the work area, as far as
// its size lets them: a change of scale keeps its top-left corner, which
// may leave the larger window running off the screen.
void SdlBackend::keep_on_work_area(Window& w)
{
    const SDL_Rect work = usable_bounds();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.sdl.get(), &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    // Any client may have said the frame: no side above half the work area.
    const auto side = [](int n, int whole) { return std::clamp<std::int64_t>(n, 0, whole / 2); };
    int x = 0, y = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w.sdl.get(), &x, &y);
    SDL_GetWindowSize(w.sdl.get(), &cw, &ch);
    const auto placed = [](std::int64_t at, std::int64_t before, std::int64_t size, std::int64_t after,
                           std::int64_t from, std::int64_t extent) {
        const std::int64_t outer = std::min(before + size + after, extent);
        return static_cast<int>(std::clamp(at - before, from, from + extent - outer) + before);
    };
    const int nx = placed(x, side(left, work.w), cw, side(right, work.w), work.x, work.w);
    const int ny = placed(y, side(top, work.h), ch, side(bottom, work.h), work.y, work.h);
    if (nx != x || ny != y)
        SDL_SetWindowPosition(w.sdl.get(), nx, ny);
}

}  // namespace vl::sdl
