// What needs painting: the invalid region of each window, InvalidateRect and
// UpdateWindow.
#include "base/rect.h"
#include "gdi/region.h"
#include "user/window_manager.h"

namespace vl {

void invalidate(Window& w, const RECT* rc, bool erase)
{
    const Rect client{0, 0, w.client_width, w.client_height};
    const Rect r = rc ? client.clip(rc->left, rc->top, rc->right, rc->bottom) : client;
    // A rectangle with nothing inside the client area stops here, before the erase flag is
    // touched.
    if (r.empty())
        return;
    // One flag serves the whole pending region: after one call asks for an erase, later calls
    // without it cannot cancel it.
    w.erase = w.erase || erase;
    add_piece(w.invalid, edges_of(r));
}

bool needs_paint(const Window& w)
{
    // A hidden window keeps its invalid region, so it falls due once shown.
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
    // Calls the window procedure directly, ahead of anything queued; validating the region is left
    // to it.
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
