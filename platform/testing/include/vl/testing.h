// Test support on the headless back end: plain test windows and their client
// pixels, the log of window-procedure calls, timer counts. Tests and measuring
// tools link it (vl_platform_testing); the program never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/pixel_view.h"
#include "vl/headless.h"
#include "vl/win32.h"

namespace vl::headless {

// A visible window with a white client area of cw x ch pixels.
HWND create_test_window(int cw, int ch);

// The window's client pixels (Xrgb32); empty when hwnd is not a window or its client
// area is 0 x 0. Valid until the window is resized or destroyed, and with
// lend_client_buffers until it is next presented (that may move them into a
// lent buffer).
std::optional<PixelView> window_pixels(HWND hwnd);

// The number of timers a window has running.
std::size_t timer_count(HWND hwnd);

// ---------------------------------------------------------------- the message log
struct LoggedMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    Millis at{};
};

// Records every call of a window procedure from now on (a new log each time).
void start_message_log();
void stop_message_log();
std::vector<LoggedMessage> message_log();

// Called with each message as it is logged, before the procedure sees it:
// lets a test look at the state of things at that moment.
void on_message(std::function<void(const LoggedMessage&)> fn);

}  // namespace vl::headless
