// Recorded fills and blits of colour memory bitmaps, settled when something
// needs the pixels.
#include "gdi/deferred_drawing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gdi/compositor.h"
#include "gdi/gdi_state.h"
#include "gdi/raster.h"
#include "gdi/window_drawing.h"

namespace vl {

// The one way to change a bitmap's stored pixels and the drawing that waits
// over them.
struct DeferredAccess {
    static DeferredState& state(Bitmap& bm) { return bm.deferred_; }
    static std::optional<WaitingCopy>& waiting(WindowSurface& w) { return w.waiting_; }
    static bool& unseen(WindowSurface& w) { return w.unseen_; }
    static const RowColours& row_colours(Bitmap& bm) { return bm.row_colours(); }
    static void forget_row_colours(Bitmap& bm) { bm.forget_row_colours(); }
};

namespace {

bool reads(const DeferredState& d, const std::byte* pixels)
{
    return std::any_of(d.pending.begin(), d.pending.end(),
                       [pixels](const PendingBlit& p) { return p.source.pixels == pixels; });
}

bool reads(const WaitingCopy& w, const std::byte* pixels)
{
    return w.stored.pixels == pixels || reads(w.source, pixels);
}

void note_deferred(HBITMAP h)
{
    std::vector<HBITMAP>& list = gdi().deferred;
    if (std::find(list.begin(), list.end(), h) == list.end())
        list.push_back(h);
}

void prune_deferred()
{
    std::erase_if(gdi().deferred, [](HBITMAP h) {
        const Bitmap* bm = resolve_bitmap(h);
        return bm == nullptr || !bm->waiting().waits();
    });
}

// Settles the bitmaps whose pending blits read this one's stored pixels.
void settle_readers(const Bitmap& bm)
{
    const std::byte* pixels = bm.stored().pixels;
    std::vector<HBITMAP> readers;
    for (HBITMAP h : gdi().deferred) {
        const Bitmap* other = resolve_bitmap(h);
        if (other != nullptr && other != &bm && reads(other->waiting(), pixels))
            readers.push_back(h);
    }
    for (HBITMAP h : readers)
        if (Bitmap* other = resolve_bitmap(h))
            settle(*other);
    prune_deferred();
    // Settling a window takes it off the list.
    std::vector<WindowSurface*>& windows = gdi().waiting_windows;
    for (std::size_t i = 0; i < windows.size();) {
        if (reads(*windows[i]->waiting(), pixels))
            settle(*windows[i]);
        else
            ++i;
    }
}

}  // namespace

PixelView settle(Bitmap& bm)
{
    DeferredState& d = DeferredAccess::state(bm);
    if (!d.waits())
        return bm.stored();
    DeferredAccess::forget_row_colours(bm);
    const DeferredState waiting = std::exchange(d, DeferredState{});
    // The stored pixels are about to change: what reads them goes first.
    settle_readers(bm);
    const PixelView s = bm.stored();
    work_out(waiting, s, s, 0, 0);
    return s;
}

PixelView settle_for_writing(Bitmap& bm)
{
    const PixelView s = settle(bm);
    settle_readers(bm);
    DeferredAccess::forget_row_colours(bm);
    return s;
}

const RowColours& row_colours(Bitmap& bm)
{
    settle(bm);
    return DeferredAccess::row_colours(bm);
}

bool defer_fill(HBITMAP h, Bitmap& bm, const Rect& r, std::uint32_t pixel)
{
    if (!r.covers(Rect{0, 0, bm.width(), bm.height()}))
        return false;
    // The stored pixels stay as they are, so blits recorded from them
    // elsewhere still read what they read when they were recorded.
    DeferredState& d = DeferredAccess::state(bm);
    d.pending.clear();
    d.uniform = pixel;
    note_deferred(h);
    return true;
}

bool defer_blit(HBITMAP h, Bitmap& dst, Bitmap& src, const raster::BlitOp& op)
{
    DeferredState& d = DeferredAccess::state(dst);
    if (dst.format() != PixelFormat::Xrgb32 || &dst == &src || d.pending.full())
        return false;
    const PixelView source = settle(src);
    const RowColours* rows = source.format == PixelFormat::Xrgb32 ? &row_colours(src) : nullptr;
    if (!raster::uses_dest(op.rop) && op.to.covers(Rect{0, 0, dst.width(), dst.height()}))
        d.pending.clear();  // nothing before it shows through
    d.pending.push_back(PendingBlit{op, source, rows});
    note_deferred(h);
    return true;
}

void forget_deferred(HBITMAP h, const Bitmap& bm)
{
    settle_readers(bm);
    std::erase(gdi().deferred, h);
}

void set_seen(WindowSurface& window, bool seen)
{
    DeferredAccess::unseen(window) = !seen;
    if (seen)
        settle(window);
}

bool defer_window_copy(WindowSurface& window, const Bitmap& src, const raster::BlitOp& op)
{
    if (!window.unseen() || op.rop != 0xCC /* S */ || src.format() != PixelFormat::Xrgb32)
        return false;
    // Only the newest copy is kept: one it does not cover all of is done
    // first. Its source's stored pixels are read only where it is not one
    // colour under its recorded blits.
    std::optional<WaitingCopy>& waiting = DeferredAccess::waiting(window);
    if (waiting && !op.to.covers(waiting->op.to))
        settle(window);
    const DeferredState& d = src.waiting();
    waiting = WaitingCopy{d, d.uniform ? PixelView{} : src.stored(), op};
    std::vector<WindowSurface*>& windows = gdi().waiting_windows;
    if (std::find(windows.begin(), windows.end(), &window) == windows.end())
        windows.push_back(&window);
    return true;
}

void settle(WindowSurface& window)
{
    std::optional<WaitingCopy>& waiting = DeferredAccess::waiting(window);
    if (!waiting)
        return;
    const WaitingCopy copy = *std::exchange(waiting, std::nullopt);
    std::erase(gdi().waiting_windows, &window);
    draw_into(window, Compositor::blit(window.pixels(), &copy.source, copy.stored, copy.op));
}

}  // namespace vl
