// The drawing calls' one way into what a DC draws on.
#include "gdi/drawing_target.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "gdi/deferred_drawing.h"
#include "gdi/window_surface.h"

namespace vl {
namespace {

// A band of the result (32 KB) stays in the first-level cache while it is
// worked out and compared with what the window holds.
constexpr std::size_t kBandPixels = 8 * 1024;

}  // namespace

// Draws into the window a band at a time: `produce(band, part)` draws the
// part `part` of the window into `band`, which holds it from its top left
// corner (and, with `reads_dest`, what the window holds there first); then
// only what differs is written into the window, and noted. The display is
// thus sent what changed, and a window already white is not whitened again.
template <class Produce>
void DrawingTarget::into_window(const raster::PixelRect& r, bool reads_dest, Produce&& produce)
{
    static std::array<std::uint32_t, kBandPixels> band;
    const Surface& win = window_->pixels();
    const int band_width = std::min(r.width, static_cast<int>(kBandPixels));
    const int band_rows = std::clamp(static_cast<int>(kBandPixels) / band_width, 1, r.height);
    for (int y0 = 0; y0 < r.height; y0 += band_rows) {
        const int rows = std::min(band_rows, r.height - y0);
        for (int x0 = 0; x0 < r.width; x0 += band_width) {
            const int cols = std::min(band_width, r.width - x0);
            const Surface b{reinterpret_cast<std::byte*>(band.data()), cols, rows,
                            static_cast<std::ptrdiff_t>(cols) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                            PixelFormat::Xrgb32};
            const raster::PixelRect part{r.x + x0, r.y + y0, cols, rows};
            if (reads_dest)
                raster::blit(b, win, raster::BlitOp{raster::PixelRect{0, 0, cols, rows}, part.x, part.y});
            produce(b, part);
            raster::copy_changed(win, part, b, 0, 0, window_->changed_region());
        }
    }
    window_->changed_region().end_runs();
}

DrawingTarget DrawingTarget::of(const DeviceContext& dc)
{
    DrawingTarget t;
    if (dc.kind == DcKind::Window) {
        const Surface& s = dc.surface->pixels();
        t.window_ = dc.surface;
        t.width_ = s.width;
        t.height_ = s.height;
        return t;
    }
    t.bitmap_ = resolve_bitmap(dc.bitmap);
    if (t.bitmap_ != nullptr) {
        t.handle_ = dc.bitmap;
        t.width_ = t.bitmap_->width();
        t.height_ = t.bitmap_->height();
        t.format_ = t.bitmap_->format();
    }
    return t;
}

Surface DrawingTarget::for_writing()
{
    return bitmap_ != nullptr ? bitmap_->pixels_for_writing() : window_->pixels();
}

Surface DrawingTarget::for_reading()
{
    return bitmap_ != nullptr ? bitmap_->pixels() : window_->pixels();
}

void DrawingTarget::changed(const raster::PixelRect& r)
{
    if (window_ != nullptr)
        window_->note_changed(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
}

void DrawingTarget::blit(DrawingTarget& source, const raster::BlitOp& op)
{
    // Between two bitmaps the blit waits until something needs its pixels.
    if (bitmap_ != nullptr && source.bitmap_ != nullptr && defer_blit(handle_, *bitmap_, *source.bitmap_, op))
        return;
    const bool worked_out_on_the_way =
        source.bitmap_ != nullptr && source.bitmap_ != bitmap_ && source.format_ == PixelFormat::Xrgb32;
    if (window_ != nullptr && source.window_ != window_) {
        const Surface from = worked_out_on_the_way ? Surface{} : source.for_reading();
        into_window(op.to, raster::uses_dest(op.rop), [&](const Surface& band, const raster::PixelRect& part) {
            const raster::BlitOp in_band = op.part(part, part.x, part.y);
            if (worked_out_on_the_way)
                blit_from(band, *source.bitmap_, in_band);
            else
                raster::blit(band, from, in_band);
        });
        return;
    }
    const Surface dst = for_writing();
    if (worked_out_on_the_way) {
        // Into a window, or a bitmap that takes no more recorded blits: the
        // source's pixels are worked out on the way.
        blit_from(dst, *source.bitmap_, op);
    } else {
        raster::blit(dst, source.for_reading(), op);
    }
    changed(op.to);
}

void DrawingTarget::paint(const raster::PixelRect& r, std::uint8_t rop, std::uint32_t pattern)
{
    if (bitmap_ != nullptr && !raster::uses_dest(rop) &&
        defer_fill(handle_, *bitmap_, r, raster::decompose(rop, pattern).x0))
        return;
    if (window_ != nullptr) {
        into_window(r, raster::uses_dest(rop), [&](const Surface& band, const raster::PixelRect& part) {
            raster::blit_no_source(band, raster::PixelRect{0, 0, part.width, part.height}, rop, pattern);
        });
        return;
    }
    raster::blit_no_source(for_writing(), r, rop, pattern);
}

void DrawingTarget::fill(const raster::PixelRect& r, std::uint32_t pixel)
{
    // A clear of a whole bitmap is only noted: the next drawing or reading
    // of it sees the colour.
    if (bitmap_ != nullptr && defer_fill(handle_, *bitmap_, r, pixel))
        return;
    if (window_ != nullptr) {
        into_window(r, false, [&](const Surface& band, const raster::PixelRect& part) {
            raster::solid_fill(band, raster::PixelRect{0, 0, part.width, part.height}, pixel);
        });
        return;
    }
    raster::solid_fill(for_writing(), r, pixel);
}

}  // namespace vl
