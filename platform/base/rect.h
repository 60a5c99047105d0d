// A rectangle of pixels: columns [x, x + width), rows [y, y + height). The
// system's RECT, with its edges, is what the program passes; inside the
// platform rectangles are this.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vl {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // The part of the rectangle with these edges inside this one. The edges
    // are 64-bit, so that a corner plus a size given in 32 bits cannot
    // overflow; an empty rectangle when nothing is inside.
    Rect clip(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const
    {
        const std::int64_t l = std::max<std::int64_t>(left, x);
        const std::int64_t t = std::max<std::int64_t>(top, y);
        const std::int64_t r = std::min<std::int64_t>(right, std::int64_t{x} + width);
        const std::int64_t b = std::min<std::int64_t>(bottom, std::int64_t{y} + height);
        if (l >= r || t >= b)
            return Rect{};
        return Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)};
    }

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // Whether this holds all of `r`; whether the two share a pixel.
    bool covers(const Rect& r) const { return x <= r.x && y <= r.y && right() >= r.right() && bottom() >= r.bottom(); }
    bool touches(const Rect& r) const { return x < r.right() && y < r.bottom() && right() > r.x && bottom() > r.y; }
};

}  // namespace vl
