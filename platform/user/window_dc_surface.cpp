// The window manager's side of window DCs: the client surface they draw on,
// its rectangle, and the note that something was drawn; GetDC, ReleaseDC.
#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {

// ---------------------------------------------------------------- window DCs' side
std::optional<Surface> window_client_surface(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr || w->client_width <= 0 || w->client_height <= 0)
        return std::nullopt;
    std::uint32_t* pixels = w->lent ? w->lent->pixels : w->pixels.data();
    const std::ptrdiff_t stride = w->lent ? w->lent->stride : w->client_width;
    return Surface{reinterpret_cast<std::byte*>(pixels), w->client_width, w->client_height,
                   stride * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)), PixelFormat::Xrgb32,
                   w->lent.has_value()};
}

bool window_client_rect(HWND hwnd, RECT& rc)
{
    const Window* w = find_window(hwnd);
    if (w == nullptr)
        return false;
    rc = RECT{0, 0, w->client_width, w->client_height};
    return true;
}

void window_client_drawn(HWND hwnd, const RECT& rc)
{
    if (Window* w = find_window(hwnd))
        note_changed(*w, rc);
}

std::optional<ClientPixels> client_pixels_of(HWND hwnd)
{
    const std::optional<Surface> s = window_client_surface(hwnd);
    if (!s)
        return std::nullopt;
    return ClientPixels{s->pixels, s->width, s->height, s->stride};
}

}  // namespace vl

extern "C" {

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lpRect)
{
    RECT rc;
    if (lpRect == nullptr || !vl::window_client_rect(hwnd, rc))
        return FALSE;
    *lpRect = rc;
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
