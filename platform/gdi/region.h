// A region kept as a few rectangles that may overlap: the invalid part of a
// window and what drawing changed of a window's surface are both kept this way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/rect.h"
#include "vl/win32.h"

namespace vl {

// Beyond this many pieces a region becomes their bounding rectangle.
inline constexpr std::size_t kMaxRegionPieces = 8;

// The system's edges of a rectangle.
inline RECT edges_of(const Rect& r)
{
    return RECT{r.x, r.y, r.right(), r.bottom()};
}

// Adds a non-empty rectangle: nothing when a piece holds it already, pieces
// it holds are dropped, and past the limit the pieces merge into their bound.
inline void add_piece(std::vector<RECT>& pieces, const RECT& r)
{
    auto contains = [](const RECT& a, const RECT& b) {
        return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom;
    };
    if (std::any_of(pieces.begin(), pieces.end(), [&](const RECT& piece) { return contains(piece, r); }))
        return;
    std::erase_if(pieces, [&](const RECT& piece) { return contains(r, piece); });
    pieces.push_back(r);
    if (pieces.size() > kMaxRegionPieces) {
        RECT u = pieces.front();
        for (const RECT& p : pieces)
            u = RECT{std::min(u.left, p.left), std::min(u.top, p.top), std::max(u.right, p.right),
                     std::max(u.bottom, p.bottom)};
        pieces.assign(1, u);
    }
}

}  // namespace vl
