// A view into the native platform's drawing objects, for tests only: what is
// alive, what is selected where, and a bitmap's pixels. The program never
// calls any of this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vl/win32.h"

namespace vl::diagnostics {

// Live objects by kind; stock objects (the stock brushes and the shared
// default bitmap) are not counted.
struct ObjectCounts {
    std::size_t bitmaps = 0;
    std::size_t memory_dcs = 0;
    std::size_t window_dcs = 0;
    std::size_t brushes = 0;

    bool operator==(const ObjectCounts&) const = default;
};

ObjectCounts live_objects();

// The 1x1 monochrome bitmap every memory DC starts with.
HBITMAP default_bitmap();

bool is_stock_object(HGDIOBJ h);

// The bitmap a memory DC holds; NULL for anything else.
HBITMAP selected_bitmap(HDC hdc);

// The brush a DC holds; NULL for anything but a DC.
HBRUSH selected_brush(HDC hdc);

// The DC a bitmap is selected into; NULL when it is in none (the shared
// default bitmap is never reported as selected).
HDC dc_holding(HBITMAP hbm);

// The window a window DC draws on; NULL for anything else.
HWND dc_window(HDC hdc);

struct BitmapInfo {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;  // 1 or 32
};

std::optional<BitmapInfo> bitmap_info(HBITMAP hbm);

// One pixel: for 32-bit bitmaps the stored word (0x00RRGGBB, white
// 0xFFFFFFFF), for mono bitmaps 0 or 1. Empty for a bad handle or a point
// outside the bitmap.
std::optional<std::uint32_t> bitmap_pixel(HBITMAP hbm, int x, int y);

// Every pixel, row by row from the top, as bitmap_pixel gives them.
std::vector<std::uint32_t> bitmap_pixels(HBITMAP hbm);

}  // namespace vl::diagnostics
