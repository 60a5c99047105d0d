// Pixels as the drawing layer stores them, and the view of them its raster
// loops draw on.
//
// Pixel formats
//   Xrgb32: the display format, one 32-bit word per pixel, 0x00RRGGBB, except
//           that white is 0xFFFFFFFF: white has every bit set and black none,
//           which the bitwise raster operations rely on. pixel_from_colorref()
//           converts; use it for every pixel made
//           from a colour (a DIB's palette entry, a DC's text colour).
//   Mono1:  one bit per pixel, rows MSB-first (the leftmost pixel is bit 7 of
//           the row's first byte); 1 is white, 0 black. Bits past the width in
//           a row's last byte are kept zero.
// Rows are top-down and start at 4-byte boundaries in both formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vl/win32.h"

namespace vl {

enum class PixelFormat { Mono1, Xrgb32 };

inline constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBlackPixel = 0x00000000u;

inline constexpr std::uint32_t pixel_from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    return rgb == 0x00FFFFFFu ? kWhitePixel : rgb;
}

inline constexpr std::uint32_t pixel_from_colorref(COLORREF c)
{
    return pixel_from_rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c >> 16));
}

// A view of pixels the raster primitives draw on. Does not own the memory.
struct Surface {
    std::byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    PixelFormat format = PixelFormat::Xrgb32;
    // Memory the display server reads next (a window's lent screen buffer):
    // copies into it go past this core's cache instead of through it.
    bool shown_from = false;

    std::span<std::byte> row(int y) const
    {
        return {pixels + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(stride)};
    }

    // The pixels of row y of an Xrgb32 surface.
    std::span<std::uint32_t> row32(int y) const
    {
        return {reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride),
                static_cast<std::size_t>(width)};
    }

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vl
