// What a window's surface remembers of the colours drawing filled it with.
#include "gdi/window_surface.h"

namespace vl {

bool WindowSurface::holds(const RECT& rc, std::uint32_t pixel) const
{
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        const Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.pixel != pixel || f.left > rc.left || f.right < rc.right)
            return false;
    }
    return true;
}

void WindowSurface::note_filling(const RECT& rc, std::uint32_t pixel)
{
    // A row's span grows by what it touches in its colour; otherwise the
    // newest fill is what the row remembers.
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.left < f.right && f.pixel == pixel && f.left <= rc.right && rc.left <= f.right)
            f = Filled{std::min<int>(f.left, rc.left), std::max<int>(f.right, rc.right), pixel};
        else
            f = Filled{rc.left, rc.right, pixel};
    }
}

void WindowSurface::note_writing(const RECT& rc)
{
    // What is left of a row's span either side of `rc`: the wider side.
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        Filled& f = filled_[static_cast<std::size_t>(y)];
        if (f.left >= rc.right || rc.left >= f.right)
            continue;
        const int before = rc.left - f.left;
        const int after = f.right - rc.right;
        if (before >= after)
            f.right = rc.left;
        else
            f.left = rc.right;
        if (f.left >= f.right)
            f = Filled{};
    }
}

}  // namespace vl
