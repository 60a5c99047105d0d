// What the testing library (platform/testing) reads of the core: calls of
// window procedures as they happen, a window's timers and its client pixels.
// The program never calls these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/pixel_view.h"
#include "vl/win32.h"

namespace vl {

// Sees every call of a window procedure, before the procedure runs. Null:
// none. Installing a back end (set_backend) takes it away.
using ProcObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void set_proc_observer(ProcObserver observer);

// The number of timers a window has running.
std::size_t timer_count(HWND hwnd);

// A window's client pixels: Xrgb32 rows `stride` bytes apart, wherever they
// live (the core's memory or the back end's lent buffer). Empty when hwnd is
// not a window or its client area is 0 x 0.
std::optional<PixelView> client_pixels_of(HWND hwnd);

// The outer rectangle, at (0, 0), of a top-level window whose client area is
// cw x ch.
RECT outer_rect_for_client(int cw, int ch);

}  // namespace vl
