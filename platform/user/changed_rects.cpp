// What of a window's pixels changed since the screen was last given them:
// the rectangles drawn into, merged while they are few and bounded when they
// are many, so a present sends the display little more than was drawn.
#include <algorithm>

#include "user/window_manager.h"

namespace vl {
namespace {

// Beyond this many rectangles the list becomes their bounding rectangle.
constexpr std::size_t kMaxRects = 8;

bool contains(const RECT& a, const RECT& b)
{
    return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom;
}

RECT bound(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

void note_changed(Window& w, const RECT& rc)
{
    const RECT r{std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0), std::min<LONG>(rc.right, w.client_width),
                 std::min<LONG>(rc.bottom, w.client_height)};
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    if (std::any_of(w.changed.begin(), w.changed.end(), [&](const RECT& piece) { return contains(piece, r); }))
        return;
    std::erase_if(w.changed, [&](const RECT& piece) { return contains(r, piece); });
    w.changed.push_back(r);
    if (w.changed.size() > kMaxRects) {
        RECT u = w.changed.front();
        for (const RECT& piece : w.changed)
            u = bound(u, piece);
        w.changed.assign(1, u);
    }
}

void note_all_changed(Window& w)
{
    w.changed.clear();
    if (w.client_width > 0 && w.client_height > 0)
        w.changed.push_back(RECT{0, 0, w.client_width, w.client_height});
}

}  // namespace vl
