// The default processing of WM_PAINT (validate, erase what was invalid) and
// of WM_ERASEBKGND (fill with the class's background brush).
#include <vector>

#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {

LRESULT default_paint(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return 0;
    // Validate first, as the system's paint bracket does, so that what the
    // erase draws is not painted a second time.
    std::vector<RECT> region = std::move(w->invalid);
    const bool erase = w->erase;
    w->invalid.clear();
    w->erase = false;
    if (erase && !region.empty()) {
        w->painting = std::move(region);
        call_window_proc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(window_dc(hwnd)), 0);
        if (Window* again = find_window(hwnd))
            again->painting.reset();
    }
    return 0;
}

LRESULT default_erase(HWND hwnd)
{
    const Window* w = find_window(hwnd);
    if (w == nullptr || w->cls->background == nullptr)
        return 0;
    // Outside a paint the whole client area is erased.
    const std::vector<RECT> region =
        w->painting.value_or(std::vector<RECT>{RECT{0, 0, w->client_width, w->client_height}});
    const HBRUSH brush = w->cls->background;
    const HDC hdc = window_dc(hwnd);
    for (const RECT& rc : region)
        FillRect(hdc, &rc, brush);
    return 1;
}

}  // namespace vl
