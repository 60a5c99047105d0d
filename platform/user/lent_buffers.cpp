// Where a window's client pixels live: in the core's own memory, or in the
// buffer the back end lends (the memory the screen is shown from), and the
// present that puts them on screen.
#include <algorithm>

#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {
namespace {

void copy_rows(const PixelView& from, const PixelView& to, int width, int height)
{
    for (int y = 0; y < height; ++y)
        std::copy_n(from.row32(y).data(), width, to.row32(y).data());
}

// The core's own memory for a client of cw x ch, as pixels to copy into.
PixelView own_buffer(std::vector<std::uint32_t>& memory, int cw, int ch)
{
    return PixelView::of_words(memory.data(), cw, ch, static_cast<std::ptrdiff_t>(cw) * 4);
}

// Brings the client pixels out of a lent buffer into the core's own memory.
void take_back_pixels(Window& w)
{
    if (!w.lent)
        return;
    std::vector<std::uint32_t> own(static_cast<std::size_t>(w.client_width) *
                                   static_cast<std::size_t>(w.client_height));
    copy_rows(client_pixels(w), own_buffer(own, w.client_width, w.client_height), w.client_width, w.client_height);
    w.pixels = std::move(own);
    w.lent.reset();
    attach_client_pixels(w);
}

// Moves the client pixels into memory the back end lends, when it lends
// some: from then on drawing lands in what the screen shows, and the next
// present shows all of it.
void borrow_client_buffer(Window& w)
{
    if (w.lent || !w.visible || w.client_width <= 0 || w.client_height <= 0)
        return;
    const std::optional<PixelView> b = backend().client_buffer(w.hwnd, w.client_width, w.client_height);
    if (!b || b->pixels == nullptr || b->width != w.client_width || b->height != w.client_height ||
        b->stride < static_cast<std::ptrdiff_t>(b->width) * 4 || b->stride % 4 != 0)
        return;
    copy_rows(client_pixels(w), *b, w.client_width, w.client_height);
    w.lent = b;
    w.pixels = {};
    attach_client_pixels(w);
    w.surface.note_all_changed();
}

}  // namespace

// The client pixels wherever they live: the back end's lent buffer or the
// core's own memory.
PixelView client_pixels(Window& w)
{
    if (w.lent)
        return PixelView::of_words(w.lent->words(), w.client_width, w.client_height, w.lent->stride, true);
    return PixelView::of_words(w.pixels.data(), w.client_width, w.client_height,
                               static_cast<std::ptrdiff_t>(w.client_width) * 4);
}

void attach_client_pixels(Window& w)
{
    w.surface.attach(client_pixels(w));
}

// Resizes the client surface, keeping what overlaps; new pixels are black
// until painted (they are invalid, so the next paint covers them). The new
// size is in the core's own memory until the next present borrows again.
void resize_surface(Window& w, int cw, int ch)
{
    settled_pixels(w.surface);
    std::vector<std::uint32_t> next(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch), kBlackPixel);
    copy_rows(client_pixels(w), own_buffer(next, cw, ch), std::min(cw, w.client_width), std::min(ch, w.client_height));
    w.pixels = std::move(next);
    w.lent.reset();
    w.surface.attach(own_buffer(w.pixels, cw, ch));
}

void present_drawn_windows()
{
    for (HWND hwnd : all_windows()) {
        Window* w = find_window(hwnd);
        if (w == nullptr || w->surface.changed().empty() || !w->visible)
            continue;
        if (w->client_width <= 0 || w->client_height <= 0) {
            w->surface.forget_changed();
            continue;
        }
        borrow_client_buffer(*w);
        const bool shown = backend().present(hwnd, client_pixels(*w), w->surface.changed());
        w->surface.forget_changed();
        if (!shown) {
            // The lent buffer is no longer what the screen shows: keep the
            // pixels and show all of them by copy; the next present borrows anew.
            take_back_pixels(*w);
            const RECT all{0, 0, w->client_width, w->client_height};
            backend().present(hwnd, client_pixels(*w), std::span(&all, 1));
        }
    }
}

}  // namespace vl
