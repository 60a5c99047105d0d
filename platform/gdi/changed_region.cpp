// Changed runs gathered into rectangles.
#include "gdi/changed_region.h"

#include <algorithm>
#include <limits>

namespace vl {
namespace {

long area(const RECT& r)
{
    return static_cast<long>(r.right - r.left) * static_cast<long>(r.bottom - r.top);
}

RECT bound(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool contains(const RECT& a, const RECT& b)
{
    return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom;
}

}  // namespace

void ChangedRegion::close(const RECT& r)
{
    if (std::any_of(rects_.begin(), rects_.end(), [&](const RECT& k) { return contains(k, r); }))
        return;
    rects_.push_back(r);
    if (rects_.size() > 2 * kMaxRects)
        reduce();
}

void ChangedRegion::reduce()
{
    // In order of their tops, the two neighbours whose bound adds the fewest
    // pixels merge, until few enough.
    if (rects_.size() <= kMaxRects)
        return;
    std::sort(rects_.begin(), rects_.end(),
              [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    auto added = [](const RECT& a, const RECT& b) { return area(bound(a, b)) - area(a) - area(b); };
    while (rects_.size() > kMaxRects) {
        std::size_t best = 0;
        long least = std::numeric_limits<long>::max();
        for (std::size_t i = 0; i + 1 < rects_.size(); ++i) {
            const long a = added(rects_[i], rects_[i + 1]);
            if (a < least) {
                least = a;
                best = i;
            }
        }
        rects_[best] = bound(rects_[best], rects_[best + 1]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
}

void ChangedRegion::close_open_before(int y)
{
    // A rectangle that took no run in the row before `y` stops growing.
    std::erase_if(open_, [&](Open& o) {
        if (o.r.bottom >= y)
            return false;
        close(o.r);
        return true;
    });
}

void ChangedRegion::add_run(int y, int x0, int x1)
{
    if (y != row_) {
        if (y < row_)
            end_runs();
        row_ = y;
        close_open_before(y);
        for (Open& o : open_)
            o.grown = false;
    }
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        Open& o = *it;
        const LONG left = std::min<LONG>(o.r.left, x0);
        const LONG right = std::max<LONG>(o.r.right, x1);
        const long rows = o.r.bottom - o.r.top - (o.grown ? 1 : 0);
        // Unchanged pixels the grown rectangle would send: the columns it
        // gains over its rows so far, and in this row what the run leaves.
        const long gained = static_cast<long>((right - left) - (o.r.right - o.r.left)) * rows;
        const long gap = o.grown ? std::max<long>(0, x0 - o.r.right) + std::max<long>(0, o.r.left - x1)
                                 : static_cast<long>(right - left) - (x1 - x0);
        if (gained > kRectCost || gap > kRowGap)
            continue;
        o.r.left = left;
        o.r.right = right;
        o.r.bottom = y + 1;
        o.grown = true;
        return;
    }
    open_.push_back(Open{RECT{x0, y, x1, y + 1}, true});
}

void ChangedRegion::add(const RECT& r)
{
    close(r);
    reduce();
}

void ChangedRegion::end_runs()
{
    for (const Open& o : open_)
        close(o.r);
    open_.clear();
    row_ = -1;
    reduce();
}

}  // namespace vl
