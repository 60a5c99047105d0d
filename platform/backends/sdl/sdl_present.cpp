// The SDL back end's side of putting client pixels on screen: copies into
// the window surface, or lends the surface itself for the core to draw in,
// and updates on the display only the rectangles that changed.
#include <algorithm>

#include "base/rect.h"
#include "base/streamed_copy.h"
#include "sdl_backend.h"
#include "whole_scale.h"
#include "x11/faults.h"
#include "x11/segments.h"

namespace vl::sdl {

SDL_Surface* SdlBackend::window_surface(SDL_Window* window, const void*& private_pixels)
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s != nullptr && s->pixels != private_pixels) {
        keep_shared_segments_private();
        private_pixels = s->pixels;
    }
    return s;
}

void SdlBackend::clip_rects(std::span<const RECT> changed, int w, int h)
{
    rects_.clear();
    for (const RECT& rc : changed) {
        const Rect r = Rect{0, 0, w, h}.clip(rc.left, rc.top, rc.right, rc.bottom);
        if (!r.empty())
            rects_.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
    }
}

bool SdlBackend::present(HWND hwnd, const PixelView& p, std::span<const RECT> changed)
{
    Window* w = find_live(hwnd);
    if (w == nullptr || w->gone || p.pixels == nullptr || p.width <= 0 || p.height <= 0 || changed.empty() ||
        beyond_limits(*w))
        return true;
    display_touched_ = true;
    const Uint32 flags = SDL_GetWindowFlags(w->sdl.get());
    // Nobody would see it: the window shows again through an expose, which
    // presents all of it.
    if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0 || w->covered)
        return true;
    if (X11Enlarged* enlarged = w->x11.enlarged(); enlarged != nullptr && p.words() == w->lent) {
        // Drawn in place, enlarged by the server. After a change of the
        // desktop's scale the buffer is of the old factor: the core takes
        // its pixels back and borrows anew.
        if (enlarged->factor() != w->units)
            return false;
        int sw = 0, sh = 0;
        SDL_GetWindowSize(w->sdl.get(), &sw, &sh);
        clip_rects(changed, std::min(p.width, sw / w->units), std::min(p.height, sh / w->units));
        if (!rects_.empty())
            enlarged->show(rects_);
        return true;
    }
    if (w->lent != nullptr && p.words() == w->lent) {
        // Drawn in place. SDL refuses the update once the window's size
        // has changed: the surface is then no longer the window's.
        clip_rects(changed, p.width, p.height);
        if (rects_.empty())
            return true;
        return SDL_UpdateWindowSurfaceRects(w->sdl.get(), rects_.data(), static_cast<int>(rects_.size())) == 0;
    }
    // Asking for the surface may replace the memory lent before.
    w->lent = nullptr;
    if (w->units > 1 && show_enlarged_by_server(*w, p))
        return true;
    if (X11Mapped* mapped = w->x11.mapped()) {
        draw_mapped(*mapped, w->sdl.get(), p, changed, w->units);
        return true;
    }
    SDL_Surface* surface = window_surface(w->sdl.get(), w->private_pixels);
    if (surface == nullptr)
        return true;
    // The window may already have another size than the picture (the
    // user is sizing it): copy what both cover. A surface not copied into
    // before holds nothing of the picture yet: it takes all of it.
    const int n = w->units;
    const int cw = std::min(p.width, surface->w / n);
    const int ch = std::min(p.height, surface->h / n);
    if (surface != w->copied_into || surface->w != w->copied_width || surface->h != w->copied_height) {
        const RECT all{0, 0, cw, ch};
        clip_rects(std::span(&all, 1), cw, ch);
        w->copied_into = surface;
        w->copied_width = surface->w;
        w->copied_height = surface->h;
    } else {
        clip_rects(changed, cw, ch);
    }
    copy_rects(p, surface, n);
    if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(w->sdl.get(), rects_.data(), static_cast<int>(rects_.size()));
    return true;
}

// The core's own pixels at a factor (the lent ones were of another factor
// or size): all of them copied into pixels the server enlarges, where it
// can, rather than into a window surface of n x n times as many pixels,
// which SDL would keep.
bool SdlBackend::show_enlarged_by_server(Window& w, const PixelView& p)
{
    X11Enlarged* e = w.x11.enlarged_for(p.width, p.height, w.units);
    if (e == nullptr)
        return false;
    for (int y = 0; y < p.height; ++y)
        copy_streamed(reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(e->pixels()) +
                                                       static_cast<std::ptrdiff_t>(y) * e->stride()),
                      p.row32(y).data(), p.width);
    end_streamed_copies();
    int sw = 0, sh = 0;
    SDL_GetWindowSize(w.sdl.get(), &sw, &sh);
    const RECT all{0, 0, p.width, p.height};
    clip_rects(std::span(&all, 1), std::min(p.width, sw / w.units), std::min(p.height, sh / w.units));
    if (!rects_.empty())
        e->show(rects_);
    return true;
}

// On a display of a colour map, which SDL cannot draw on: the changed
// rectangles (clipped to what the window shows) in the map's colours.
void SdlBackend::draw_mapped(X11Mapped& mapped, SDL_Window* window, const PixelView& p, std::span<const RECT> changed,
                             int units)
{
    int sw = 0, sh = 0;
    SDL_GetWindowSize(window, &sw, &sh);
    clip_rects(changed, std::min(p.width, sw / units), std::min(p.height, sh / units));
    for (const SDL_Rect& r : rects_)
        if (!mapped.draw(p.words(), p.stride, r.x, r.y, r.w, r.h, units))
            end_for_undrawable_display("a colour map it cannot be given");
}

void SdlBackend::copy_rects(const PixelView& p, SDL_Surface* s, int units)
{
    for (SDL_Rect& r : rects_) {
        if (units == 1) {
            copy_pixels(p, s, r);
            continue;
        }
        copy_enlarged(p, s, r, units);
        r = SDL_Rect{r.x * units, r.y * units, r.w * units, r.h * units};
    }
}

// Lends the window surface itself when it holds the core's pixel format
// and has the core's size, so that a present is only the display's update.
// At a factor of 2 and up (X11) it lends memory the X server enlarges from
// itself; where the server cannot, the core keeps its pixels and a present
// enlarges what changed into the surface.
std::optional<PixelView> SdlBackend::client_buffer(HWND hwnd, int width, int height)
{
    display_touched_ = true;
    Window* w = find_live(hwnd);
    if (w == nullptr || w->gone || beyond_limits(*w))
        return std::nullopt;
    w->lent = nullptr;  // asking again gives back what was lent before
    w->x11.drop_enlarged();
    if (w->units > 1) {
        const X11Enlarged* enlarged = w->x11.enlarge(width, height, w->units);
        if (enlarged == nullptr)
            return std::nullopt;
        w->lent = enlarged->pixels();
        return PixelView::of_words(enlarged->pixels(), width, height, enlarged->stride(), true);
    }
    if (w->x11.mapped() != nullptr)
        return std::nullopt;
    SDL_Surface* s = window_surface(w->sdl.get(), w->private_pixels);
    if (s == nullptr || s->w != width || s->h != height || SDL_MUSTLOCK(s) || s->pitch % 4 != 0 ||
        !holds_client_format(s->format->format))
        return std::nullopt;
    auto* pixels = static_cast<std::uint32_t*>(s->pixels);
    w->lent = pixels;
    return PixelView::of_words(pixels, width, height, s->pitch, true);
}

// The client pixels are 0x??RRGGBB; as XRGB8888 the top byte is not read.
bool SdlBackend::holds_client_format(Uint32 format)
{
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// Writes n client pixels into one row of s: as they are where s holds their
// format, converted by SDL otherwise. A surface SDL cannot convert into
// would leave a window of one colour for good: the program says so and ends.
void SdlBackend::write_row(SDL_Surface* s, std::uint8_t* to, const std::uint32_t* from, int n)
{
    if (holds_client_format(s->format->format)) {
        // The surface is shared memory that the display server reads next.
        copy_streamed(reinterpret_cast<std::uint32_t*>(to), from, n);
        return;
    }
    if (SDL_ConvertPixels(n, 1, SDL_PIXELFORMAT_RGB888, from, n * 4, s->format->format, to, s->pitch) != 0)
        end_for_undrawable_display(SDL_GetPixelFormatName(s->format->format));
}

void SdlBackend::copy_pixels(const PixelView& p, SDL_Surface* s, const SDL_Rect& r)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    auto* to = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(r.y) * s->pitch +
               static_cast<std::ptrdiff_t>(r.x) * s->format->BytesPerPixel;
    for (int y = 0; y < r.h; ++y, to += s->pitch)
        write_row(s, to, p.row32(r.y + y).data() + r.x, r.w);
    if (holds_client_format(s->format->format))
        end_streamed_copies();
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void SdlBackend::copy_enlarged(const PixelView& p, SDL_Surface* s, const SDL_Rect& r, int n)
{
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    const int w = r.w * n;
    row_.resize(static_cast<std::size_t>(w));
    auto* to = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(r.y) * n * s->pitch +
               static_cast<std::ptrdiff_t>(r.x) * n * s->format->BytesPerPixel;
    for (int y = 0; y < r.h; ++y) {
        // Enlarged once in cache, then written to each of its n rows.
        enlarge_row(p.row32(r.y + y).data() + r.x, r.w, n, row_.data());
        for (int k = 0; k < n; ++k, to += s->pitch)
            write_row(s, to, row_.data(), w);
    }
    if (holds_client_format(s->format->format))
        end_streamed_copies();
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

}  // namespace vl::sdl
