// A minimal headless window until the window manager lands, which replaces
// this file: a window is a client size and a client-sized surface, made only
// by vl::headless::create_test_window. Enough for GetDC and GetClientRect.
#include <memory>
#include <vector>

#include "handles.h"
#include "objects.h"
#include "vl/headless.h"

namespace vl {
namespace {

struct TestWindow {
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::unique_ptr<std::uint32_t[]> pixels;
};

HandleTable<TestWindow>& windows()
{
    static HandleTable<TestWindow> table(HandleKind::Window);
    return table;
}

}  // namespace

std::optional<Surface> window_client_surface(HWND hwnd)
{
    TestWindow* w = windows().resolve(hwnd);
    if (w == nullptr || w->width <= 0 || w->height <= 0)
        return std::nullopt;
    return Surface{reinterpret_cast<std::byte*>(w->pixels.get()), w->width, w->height,
                   w->stride * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)), PixelFormat::Xrgb32};
}

bool window_client_rect(HWND hwnd, RECT& rc)
{
    const TestWindow* w = windows().resolve(hwnd);
    if (w == nullptr)
        return false;
    rc = RECT{0, 0, w->width, w->height};
    return true;
}

void window_client_drawn(HWND, const RECT&)
{
    // Nothing shows these windows; tests read the surface directly.
}

namespace headless {

HWND create_test_window(int cw, int ch)
{
    if (cw < 0 || ch < 0)
        return nullptr;
    TestWindow w;
    w.width = cw;
    w.height = ch;
    w.stride = cw;
    const std::size_t count = static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch);
    w.pixels = std::make_unique<std::uint32_t[]>(count);
    std::fill_n(w.pixels.get(), count, kWhitePixel);
    return to_handle<HWND>(windows().insert(std::move(w)));
}

std::optional<WindowPixels> window_pixels(HWND hwnd)
{
    const TestWindow* w = windows().resolve(hwnd);
    if (w == nullptr || w->width <= 0 || w->height <= 0)
        return std::nullopt;
    return WindowPixels{reinterpret_cast<const std::byte*>(w->pixels.get()), w->width, w->height,
                        w->stride * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))};
}

}  // namespace headless
}  // namespace vl

extern "C" {

HDC WINAPI GetDC(HWND hwnd)
{
    return vl::window_dc(hwnd);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc)
{
    // Window DCs live as long as their window; releasing one only checks it.
    return (hdc != nullptr && vl::window_dc(hwnd) == hdc) ? 1 : 0;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lpRect)
{
    if (lpRect == nullptr)
        return FALSE;
    RECT rc;
    if (!vl::window_client_rect(hwnd, rc))
        return FALSE;
    *lpRect = rc;
    return TRUE;
}

}  // extern "C"
