// What needs painting: the invalid region of each window, InvalidateRect and
// UpdateWindow.
#include <algorithm>

#include "user/window_manager.h"

namespace vl {

void invalidate(Window& w, const RECT* rc, bool erase)
{
    // Beyond this many pieces the region becomes their bounding rectangle.
    constexpr std::size_t kMaxPieces = 8;
    RECT r = rc ? *rc : RECT{0, 0, w.client_width, w.client_height};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w.client_width);
    r.bottom = std::min<LONG>(r.bottom, w.client_height);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    w.erase = w.erase || erase;
    auto contains = [](const RECT& a, const RECT& b) {
        return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom;
    };
    if (std::any_of(w.invalid.begin(), w.invalid.end(), [&](const RECT& piece) { return contains(piece, r); }))
        return;
    std::erase_if(w.invalid, [&](const RECT& piece) { return contains(r, piece); });
    w.invalid.push_back(r);
    if (w.invalid.size() > kMaxPieces) {
        RECT u = w.invalid.front();
        for (const RECT& piece : w.invalid)
            u = RECT{std::min(u.left, piece.left), std::min(u.top, piece.top), std::max(u.right, piece.right),
                     std::max(u.bottom, piece.bottom)};
        w.invalid.assign(1, u);
    }
}

bool needs_paint(const Window& w)
{
    return w.visible && !w.destroying && !w.invalid.empty();
}

}  // namespace vl

using vl::find_window;

extern "C" {

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    const vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    if (vl::needs_paint(*w))
        vl::call_window_proc(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* lpRect, BOOL bErase)
{
    if (hwnd == nullptr) {
        // A null window means all of them.
        for (HWND each : vl::all_windows())
            if (vl::Window* w = find_window(each))
                vl::invalidate(*w, nullptr, bErase != FALSE);
        return TRUE;
    }
    vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    vl::invalidate(*w, lpRect, bErase != FALSE);
    return TRUE;
}

}  // extern "C"
