// The drawing calls' one way into what a DC draws on.
#include "gdi/drawing_target.h"

#include "gdi/deferred_drawing.h"
#include "gdi/window_surface.h"

namespace vl {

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
    const Surface dst = for_writing();
    if (source.bitmap_ != nullptr && source.bitmap_ != bitmap_ && source.format_ == PixelFormat::Xrgb32) {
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
    raster::blit_no_source(for_writing(), r, rop, pattern);
    changed(r);
}

void DrawingTarget::fill(const raster::PixelRect& r, std::uint32_t pixel)
{
    // A clear of a whole bitmap is only noted: the next drawing or reading
    // of it sees the colour.
    if (bitmap_ != nullptr && defer_fill(handle_, *bitmap_, r, pixel))
        return;
    raster::solid_fill(for_writing(), r, pixel);
    changed(r);
}

}  // namespace vl
