// The drawing calls' one way into what a DC draws on.
#include "gdi/drawing_target.h"

#include "gdi/compositor.h"
#include "gdi/deferred_drawing.h"
#include "gdi/gdi_state.h"
#include "gdi/raster.h"
#include "gdi/window_drawing.h"
#include "gdi/window_surface.h"

namespace vl {

DrawingTarget DrawingTarget::of(const DeviceContext& dc)
{
    DrawingTarget t;
    if (dc.kind == DcKind::Window) {
        const PixelView& s = dc.surface->pixels();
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

PixelView DrawingTarget::for_writing()
{
    return bitmap_ != nullptr ? settle_for_writing(*bitmap_) : for_reading();
}

PixelView DrawingTarget::for_reading()
{
    if (bitmap_ != nullptr)
        return settle(*bitmap_);
    settle(*window_);
    return window_->pixels();
}

void DrawingTarget::changed(const Rect& r)
{
    if (window_ != nullptr)
        window_->note_changed(r);
}

void DrawingTarget::blit(DrawingTarget& source, const raster::BlitOp& op)
{
    // Between two bitmaps the blit waits until something needs its pixels.
    if (bitmap_ != nullptr && source.bitmap_ != nullptr && defer_blit(handle_, *bitmap_, *source.bitmap_, op))
        return;
    // From a colour bitmap the source's pixels are worked out on the way.
    const bool worked_out_on_the_way =
        source.bitmap_ != nullptr && source.bitmap_ != bitmap_ && source.format_ == PixelFormat::Xrgb32;
    if (window_ != nullptr && source.window_ != window_) {
        // Into a window nobody sees, a copy waits until it shows.
        if (worked_out_on_the_way && defer_window_copy(*window_, *source.bitmap_, op))
            return;
        settle(*window_);
        if (worked_out_on_the_way)
            draw_into(*window_,
                      Compositor::blit(window_->pixels(), &source.bitmap_->waiting(), source.bitmap_->stored(), op));
        else
            draw_into(*window_, Compositor::blit(window_->pixels(), nullptr, source.for_reading(), op));
        return;
    }
    const PixelView dst = for_writing();
    if (worked_out_on_the_way)
        blit_from(dst, *source.bitmap_, op);
    else
        raster::blit(dst, source.for_reading(), op);
    changed(op.to);
}

void DrawingTarget::paint(const Rect& r, std::uint8_t rop, std::uint32_t pattern)
{
    if (bitmap_ != nullptr && !raster::uses_dest(rop) &&
        defer_fill(handle_, *bitmap_, r, raster::decompose(rop, pattern).x0))
        return;
    if (window_ != nullptr) {
        if (!raster::uses_dest(rop)) {
            fill(r, raster::decompose(rop, pattern).x0);
        } else {
            settle(*window_);
            draw_into(*window_, Compositor::paint(window_->pixels(), r, rop, pattern));
        }
        return;
    }
    raster::blit_no_source(for_writing(), r, rop, pattern);
}

void DrawingTarget::fill(const Rect& r, std::uint32_t pixel)
{
    // A clear of a whole bitmap is only noted: the next drawing or reading
    // of it sees the colour.
    if (bitmap_ != nullptr && defer_fill(handle_, *bitmap_, r, pixel))
        return;
    if (window_ != nullptr) {
        settle(*window_);
        draw_into(*window_, Compositor::fill(r, pixel));
        return;
    }
    raster::solid_fill(for_writing(), r, pixel);
}

}  // namespace vl
