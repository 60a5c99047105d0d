// What a window's surface remembers of the colours drawing filled it with.
#include "gdi/window_surface.h"

namespace vl {

bool WindowSurface::holds(const Rect& rc, std::uint32_t pixel) const
{
    for (int y = rc.y; y < rc.bottom(); ++y) {
        const Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.pixel != pixel || f.left > rc.x || f.right < rc.right())
            return false;
    }
    return true;
}

void WindowSurface::note_filling(const Rect& rc, std::uint32_t pixel)
{
    // A row's span grows by what it touches in its colour; otherwise the
    // newest fill is what the row remembers.
    for (int y = rc.y; y < rc.bottom(); ++y) {
        Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.left < f.right && f.pixel == pixel && f.left <= rc.right() && rc.x <= f.right)
            f = Filled{std::min(f.left, rc.x), std::max(f.right, rc.right()), pixel};
        else
            f = Filled{rc.x, rc.right(), pixel};
    }
}

void WindowSurface::note_writing(const Rect& rc)
{
    // What is left of a row's span either side of `rc`: the wider side.
    for (int y = rc.y; y < rc.bottom(); ++y) {
        Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.left >= rc.right() || rc.x >= f.right)
            continue;
        const int before = rc.x - f.left;
        const int after = f.right - rc.right();
        if (before >= after)
            f.right = rc.x;
        else
            f.left = rc.right();
        if (f.left >= f.right)
            f = Filled{};
    }
}

}  // namespace vl
