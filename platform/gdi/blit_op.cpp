// Blits cut to a part of their destination.
#include "gdi/blit_op.h"

#include <algorithm>

namespace vl::raster {

// Intersects `to` with `clip`, then shifts position and source offsets oppositely, so the pixels
// kept read the same source.
BlitOp BlitOp::part(const Rect& clip, int x0, int y0) const
{
    const int left = std::max(to.x, clip.x);
    const int top = std::max(to.y, clip.y);
    const int right = std::min(to.x + to.width, clip.x + clip.width);
    const int bottom = std::min(to.y + to.height, clip.y + clip.height);
    BlitOp out = *this;
    out.to = right > left && bottom > top ? Rect{left - x0, top - y0, right - left, bottom - top} : Rect{};
    // With x0 = 10 and src_dx = 3, column 12 becomes 2 and still reads source column 15.
    out.src_dx = src_dx + x0;
    out.src_dy = src_dy + y0;
    return out;
}

}  // namespace vl::raster
