// The headless back end's test hooks: windows whose client area is plain
// memory that tests can read. Native-only; the program never calls these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vl/win32.h"

namespace vl::headless {

// The pixels of a window's client area: Xrgb32 words, 0x00RRGGBB with white
// as 0xFFFFFFFF, rows top-down, `stride` bytes apart.
struct WindowPixels {
    const std::byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    std::uint32_t at(int x, int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride)[x];
    }
};

// A visible window with a white client area of cw x ch pixels.
HWND create_test_window(int cw, int ch);

// The window's client pixels; empty when hwnd is not a window or its client
// area is 0 x 0. Valid until the window is resized or destroyed.
std::optional<WindowPixels> window_pixels(HWND hwnd);

}  // namespace vl::headless
