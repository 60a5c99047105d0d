// Plain visible test windows with a white client area, and reading any
// window's client pixels.
#include "vl/test_hooks.h"
#include "vl/testing.h"

namespace vl::headless {
namespace {

constexpr char kTestClass[] = "vl headless test window";

LRESULT CALLBACK test_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND create_test_window(int cw, int ch)
{
    if (cw < 0 || ch < 0)
        return nullptr;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = test_window_proc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kTestClass;
    RegisterClassExA(&wc);  // fails harmlessly when it is there already
    const RECT outer = outer_rect_for_client(cw, ch);
    HWND hwnd = CreateWindowExA(0, kTestClass, "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, outer.right,
                                outer.bottom, nullptr, nullptr, nullptr, nullptr);
    if (hwnd != nullptr)
        UpdateWindow(hwnd);
    return hwnd;
}

std::optional<PixelView> window_pixels(HWND hwnd)
{
    return client_pixels_of(hwnd);
}

}  // namespace vl::headless
