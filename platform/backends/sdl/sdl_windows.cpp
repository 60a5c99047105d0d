// The SDL back end's native windows: one SDL window per core window, created
// hidden, shown, sized and given an icon as the core asks.
#include <algorithm>

#include "sdl_backend.h"
#include "whole_scale.h"

namespace vl::sdl {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

void SdlBackend::create_window(const WindowDesc& desc)
{
    display_touched_ = true;
    const std::string caption(desc.caption);
    // High density: on Wayland a buffer of the output's scale (SDL does
    // nothing with it on X11, where the window is made larger instead).
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    const int units = units_;
    WindowPtr w(SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 units * std::max(1, desc.client_width), units * std::max(1, desc.client_height),
                                 flags));
    if (!w)
        return;
    if (!x11_.found())
        x11_ = X11Connection::of(w.get());
    auto win = std::make_unique<Window>();
    win->hwnd = desc.hwnd;
    win->units = units;
    win->core_width = desc.client_width;
    win->core_height = desc.client_height;
    win->max_width = desc.max_client_width;
    win->max_height = desc.max_client_height;
    // The window manager holds the user's sizing to it where there is one.
    if (desc.max_client_width > 0 && desc.max_client_height > 0)
        SDL_SetWindowMaximumSize(w.get(), units * desc.max_client_width, units * desc.max_client_height);
    by_id_[SDL_GetWindowID(w.get())] = desc.hwnd;
    win->x11 = X11Window(w.get());
    win->x11.leave_place_to_window_manager();
    win->x11.watch_visibility();
    win->sdl = std::move(w);
    windows_[desc.hwnd] = std::move(win);
}

void SdlBackend::destroy_window(HWND hwnd)
{
    display_touched_ = true;
    auto it = windows_.find(hwnd);
    if (it == windows_.end())
        return;
    by_id_.erase(SDL_GetWindowID(it->second->sdl.get()));
    windows_.erase(it);
    std::erase_if(pending_, [hwnd](const Event& e) { return e.window == hwnd && e.kind != EventKind::BoxOk; });
}

void SdlBackend::show_window(HWND hwnd, ShowState state)
{
    display_touched_ = true;
    Window* w = find_live(hwnd);
    if (w == nullptr)
        return;
    SDL_Window* s = w->sdl.get();
    const ShowState before = w->core_state;
    w->core_state = state;
    // What the core asked for is what SDL should report back: no echo.
    w->seen_state = state;
    switch (state) {
    case ShowState::Hidden:
        SDL_HideWindow(s);
        break;
    case ShowState::Normal:
        SDL_ShowWindow(s);
        if (before == ShowState::Minimized || before == ShowState::Maximized)
            SDL_RestoreWindow(s);
        break;
    case ShowState::Minimized:
        SDL_ShowWindow(s);
        SDL_MinimizeWindow(s);
        break;
    case ShowState::Maximized:
        SDL_ShowWindow(s);
        SDL_MaximizeWindow(s);
        break;
    }
}

void SdlBackend::resize_window(HWND hwnd, int client_width, int client_height)
{
    display_touched_ = true;
    Window* w = find_live(hwnd);
    if (w == nullptr || client_width <= 0 || client_height <= 0)
        return;
    w->core_width = client_width;
    w->core_height = client_height;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->sdl.get(), &cw, &ch);
    if (cw != w->units * client_width || ch != w->units * client_height)
        SDL_SetWindowSize(w->sdl.get(), w->units * client_width, w->units * client_height);
}

void SdlBackend::set_window_icon(HWND hwnd, const IconImage& icon)
{
    display_touched_ = true;
    Window* w = find_live(hwnd);
    if (w == nullptr || icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * icon.height)
        return;
    // SDL copies the pixels; the surface only borrows them for the call.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> s(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.argb.data()), icon.width, icon.height, 32,
                                           icon.width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (s)
        SDL_SetWindowIcon(w->sdl.get(), s.get());
    // On X11 the desktop is also given the icon theme's sizes, the icon's
    // own first; SDL gives only the one.
    if (icon.width != icon.height || w->x11.id() == 0)
        return;
    std::vector<int> sizes{icon.width};
    for (int size : kIconThemeSizes)
        if (size != icon.width)
            sizes.push_back(size);
    w->x11.set_icons(icon_sizes(icon.argb, icon.width, sizes));
}

Window* SdlBackend::find(HWND hwnd)
{
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

Window* SdlBackend::find_live(HWND hwnd)
{
    Window* w = find(hwnd);
    return w != nullptr && !w->gone ? w : nullptr;
}

Window* SdlBackend::find_sdl(Uint32 id)
{
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : find(it->second);
}

}  // namespace vl::sdl
