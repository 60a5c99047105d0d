// One blit as every part of the drawing layer hands it on: where it lands,
// where it reads, what it does.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/pixel_view.h"
#include "base/rect.h"

namespace vl::raster {

// Colours a blit needs besides its operation.
struct BlitColors {
    std::uint32_t pattern = kWhitePixel;    // the destination DC's brush, as a pixel
    std::uint32_t mono_zero = kBlackPixel;  // mono source into colour: 0 bits (text colour)
    std::uint32_t mono_one = kWhitePixel;   // mono source into colour: 1 bits (background colour)
    std::uint32_t source_bk = kWhitePixel;  // colour source into mono: this colour becomes 1
};

// Every way a blit is done (at once, recorded and done later, worked out on
// the way from a bitmap whose drawing waits) takes this one value, so none
// can lose a part.
struct BlitOp {
    Rect to;         // in the destination
    int src_dx = 0;  // destination pixel (x, y) reads source pixel (x + src_dx, y + src_dy)
    int src_dy = 0;
    std::uint8_t rop = 0xCC; /* 0xCC: S */
    BlitColors colors;

    // A plain copy (S) into `to` from the source shifted by (src_dx, src_dy).
    static BlitOp copy(const Rect& to, int src_dx, int src_dy)
    {
        BlitOp op;
        op.to = to;
        op.src_dx = src_dx;
        op.src_dy = src_dy;
        return op;
    }

    // The same blit over the part of `to` inside `clip`, for a destination
    // that holds the pixels from (x0, y0) on at its top left corner; an empty
    // `to` when nothing of it is inside.
    BlitOp part(const Rect& clip, int x0, int y0) const
    {
        const int left = std::max(to.x, clip.x);
        const int top = std::max(to.y, clip.y);
        const int right = std::min(to.right(), clip.right());
        const int bottom = std::min(to.bottom(), clip.bottom());
        BlitOp out = *this;
        out.to = right > left && bottom > top ? Rect{left - x0, top - y0, right - left, bottom - top} : Rect{};
        out.src_dx = src_dx + x0;
        out.src_dy = src_dy + y0;
        return out;
    }
};

}  // namespace vl::raster
