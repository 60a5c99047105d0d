// The SDL back end's side of putting client pixels on screen: copies into
// the window surface, or lends the surface itself for the core to draw in.
#include <algorithm>

#include "sdl_backend.h"

namespace vl::sdl {

bool SdlBackend::present(HWND hwnd, const PixelsView& p)
{
    display_touched_ = true;
    Window* w = find(hwnd);
    if (w == nullptr || w->gone || p.pixels == nullptr || p.width <= 0 || p.height <= 0 || beyond_limits(*w))
        return true;
    const Uint32 flags = SDL_GetWindowFlags(w->sdl.get());
    if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
        return true;
    if (w->lent != nullptr && p.pixels == w->lent) {
        // Drawn in place. SDL refuses the update once the window's size
        // has changed: the surface is then no longer the window's.
        return SDL_UpdateWindowSurface(w->sdl.get()) == 0;
    }
    // Asking for the surface may replace the memory lent before.
    w->lent = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(w->sdl.get());
    if (surface == nullptr)
        return true;
    // The window may already have another size than the picture (the
    // user is sizing it): copy what both cover.
    const int cw = std::min(p.width, surface->w);
    const int ch = std::min(p.height, surface->h);
    copy_pixels(p, surface, cw, ch);
    SDL_UpdateWindowSurface(w->sdl.get());
    return true;
}

// Lends the window surface itself when it holds the core's pixel format
// and has the core's size, so that a present is only the display's update.
std::optional<ClientBuffer> SdlBackend::client_buffer(HWND hwnd, int width, int height)
{
    display_touched_ = true;
    Window* w = find(hwnd);
    if (w == nullptr || w->gone || beyond_limits(*w))
        return std::nullopt;
    w->lent = nullptr;  // asking again gives back what was lent before
    SDL_Surface* s = SDL_GetWindowSurface(w->sdl.get());
    if (s == nullptr || s->w != width || s->h != height || SDL_MUSTLOCK(s) || s->pitch % 4 != 0 ||
        !holds_client_format(s->format->format))
        return std::nullopt;
    auto* pixels = static_cast<std::uint32_t*>(s->pixels);
    w->lent = pixels;
    return ClientBuffer{pixels, width, height, s->pitch / 4};
}

// The client pixels are 0x??RRGGBB; as XRGB8888 the top byte is not read.
bool SdlBackend::holds_client_format(Uint32 format)
{
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

void SdlBackend::copy_pixels(const PixelsView& p, SDL_Surface* s, int w, int h)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    if (holds_client_format(s->format->format)) {
        // The surface is shared memory that the display server reads next.
        auto* rows = static_cast<std::uint8_t*>(s->pixels);
        for (int y = 0; y < h; ++y)
            raster::copy_streamed(reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * s->pitch),
                                  p.pixels + y * p.stride, w);
        raster::end_streamed_copies();
    } else {
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, p.pixels, static_cast<int>(p.stride * 4), s->format->format,
                          s->pixels, s->pitch);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

}  // namespace vl::sdl
