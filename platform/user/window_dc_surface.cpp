// Window DCs: the one DC each window has, drawing on the window's surface;
// GetDC, ReleaseDC, GetClientRect, and the client pixels tests read.
#include <utility>

#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {

HDC window_dc(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return nullptr;
    if (w->dc == nullptr || !dc_lives(w->dc))
        w->dc = create_window_dc(w->surface, hwnd);
    return w->dc;
}

void forget_window_dc(HWND hwnd)
{
    if (Window* w = find_window(hwnd))
        delete_window_dc(std::exchange(w->dc, nullptr));
}

std::optional<PixelView> client_pixels_of(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr || w->surface.pixels().empty())
        return std::nullopt;
    return settled_pixels(w->surface);
}

}  // namespace vl

extern "C" {

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lpRect)
{
    const vl::Window* w = vl::find_window(hwnd);
    if (lpRect == nullptr || w == nullptr)
        return FALSE;
    *lpRect = RECT{0, 0, w->client_width, w->client_height};
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd)
{
    return vl::window_dc(hwnd);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc)
{
    // A window's DC lives as long as the window; releasing it only checks it.
    return (hdc != nullptr && vl::window_dc(hwnd) == hdc) ? 1 : 0;
}

}  // extern "C"
