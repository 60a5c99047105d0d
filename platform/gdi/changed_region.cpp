// Changed runs gathered into rectangles.
#include "gdi/changed_region.h"

#include <algorithm>
#include <array>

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

// All four sides are compared, without a branch for each: in close() this
// runs over every kept rectangle, and which side fails is hard to guess.
bool contains(const RECT& a, const RECT& b)
{
    return (a.left <= b.left) & (a.top <= b.top) & (a.right >= b.right) & (a.bottom >= b.bottom);
}

long added(const RECT& a, const RECT& b)
{
    return area(bound(a, b)) - area(a) - area(b);
}

}  // namespace

void ChangedRegion::close(const RECT& r)
{
    bool covered = false;
    for (const RECT& k : rects_)
        covered |= contains(k, r);
    if (covered)
        return;
    rects_.push_back(r);
    if (rects_.size() > 2 * kMaxRects)
        reduce();
}

void ChangedRegion::reduce()
{
    // In order of their tops, the two neighbours whose bound adds the fewest
    // pixels merge, until few enough. A merge changes only what its pair's
    // neighbours add, so the rest are kept from one merge to the next.
    if (rects_.size() <= kMaxRects)
        return;
    std::sort(rects_.begin(), rects_.end(),
              [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    // close() reduces past 2 * kMaxRects, so there are never more pairs.
    std::array<long, 2 * kMaxRects> adds;
    std::size_t pairs = rects_.size() - 1;
    for (std::size_t i = 0; i < pairs; ++i)
        adds[i] = added(rects_[i], rects_[i + 1]);
    while (rects_.size() > kMaxRects) {
        // The first of the least, kept by value: std::min_element's compare
        // through a pointer makes each step wait for a load.
        std::size_t best = 0;
        long least = adds[0];
        for (std::size_t i = 1; i < pairs; ++i) {
            if (adds[i] < least) {
                least = adds[i];
                best = i;
            }
        }
        rects_[best] = bound(rects_[best], rects_[best + 1]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        std::copy(adds.begin() + best + 1, adds.begin() + pairs, adds.begin() + best);
        --pairs;
        if (best > 0)
            adds[best - 1] = added(rects_[best - 1], rects_[best]);
        if (best < pairs)
            adds[best] = added(rects_[best], rects_[best + 1]);
    }
}

void ChangedRegion::close_open_before(int y)
{
    // A rectangle that took no run in the row before `y` stops growing.
    std::erase_if(open_, [&](const RECT& o) {
        if (o.bottom >= y)
            return false;
        close(o);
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
    }
    for (RECT& o : open_) {
        // Took a run of this row already.
        const bool grown = o.bottom > y;
        const LONG left = std::min<LONG>(o.left, x0);
        const LONG right = std::max<LONG>(o.right, x1);
        const long rows = o.bottom - o.top - (grown ? 1 : 0);
        // Unchanged pixels the grown rectangle would send: the columns it
        // gains over its rows so far, and in this row what the run leaves.
        const long gained = static_cast<long>((right - left) - (o.right - o.left)) * rows;
        const long gap = grown ? std::max<long>(0, x0 - o.right) + std::max<long>(0, o.left - x1)
                               : static_cast<long>(right - left) - (x1 - x0);
        if (gained > kRectCost || gap > kRowGap)
            continue;
        o.left = left;
        o.right = right;
        o.bottom = y + 1;
        return;
    }
    open_.push_back(RECT{x0, y, x1, y + 1});
}

void ChangedRegion::add(const RECT& r)
{
    close(r);
    reduce();
}

void ChangedRegion::end_runs()
{
    for (const RECT& o : open_)
        close(o);
    open_.clear();
    row_ = -1;
    reduce();
}

}  // namespace vl
