// Where a DC's drawing lands, resolved once a call: the bitmap a memory DC
// holds, whose drawing may wait, or the surface a window DC was handed. Each
// drawing call is one call here, and the target alone decides whether it
// waits, works out what waits first, or works a source out on the way; into
// a window's surface only the pixels that differ from what it holds are
// written, and noted as changed, from the bands the compositor makes of it
// (compositor.h). So a new drawing call cannot leave a step out.
#pragma once

#include <cstdint>

#include "gdi/bitmap.h"
#include "gdi/blit_op.h"
#include "gdi/device_context.h"

namespace vl {

class WindowSurface;

class DrawingTarget {
public:
    // What `dc` draws on; empty when that is nothing (a stale bitmap, a
    // window whose client is 0 x 0).
    static DrawingTarget of(const DeviceContext& dc);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // D = rop(P, S, D) over op.to (inside this target, and shifted inside
    // `source`), reading `source`, which may be this target.
    void blit(DrawingTarget& source, const raster::BlitOp& op);
    // D = rop(P, D) over `r`, for an operation that reads no source.
    void paint(const Rect& r, std::uint8_t rop, std::uint32_t pattern);
    // Every pixel of `r` to `pixel` (for Mono1: 0 or 1 in bit 0).
    void fill(const Rect& r, std::uint32_t pixel);

private:
    PixelView for_writing();
    PixelView for_reading();
    void changed(const Rect& r);

    HBITMAP handle_ = nullptr;
    Bitmap* bitmap_ = nullptr;
    WindowSurface* window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb32;
};

}  // namespace vl
