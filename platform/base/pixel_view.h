// A view of pixels in memory someone else owns: the drawing layer's bitmaps
// and windows, the client pixels a back end shows or lends, what tests read.
//
// Pixel formats
//   Xrgb32: the display format, one 32-bit word per pixel, 0x00RRGGBB, except
//           that white is 0xFFFFFFFF: white has every bit set and black none,
//           which the bitwise raster operations rely on; the top byte means
//           nothing on screen. Make every pixel from a colour with
//           pixel_from_rgb().
//   Mono1:  one bit per pixel, rows MSB-first (the leftmost pixel is bit 7 of
//           the row's first byte); 1 is white, 0 black. Bits past the width in
//           a row's last byte are kept zero.
// Rows are top-down, `stride` bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl {

enum class PixelFormat { Mono1, Xrgb32 };

inline constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBlackPixel = 0x00000000u;

inline constexpr std::uint32_t pixel_from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    return rgb == 0x00FFFFFFu ? kWhitePixel : rgb;
}

struct PixelView {
    std::byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    PixelFormat format = PixelFormat::Xrgb32;
    // Memory the display server reads next (a window's lent screen buffer):
    // copies into it go past this core's cache instead of through it.
    bool shown_from = false;

    // Xrgb32 words from `words`, rows `stride` bytes apart.
    static PixelView of_words(std::uint32_t* words, int width, int height, std::ptrdiff_t stride,
                              bool shown_from = false)
    {
        return PixelView{reinterpret_cast<std::byte*>(words), width, height, stride, PixelFormat::Xrgb32, shown_from};
    }

    std::span<std::byte> row(int y) const
    {
        return {pixels + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(stride)};
    }

    // The pixels of row y of an Xrgb32 view.
    std::span<std::uint32_t> row32(int y) const
    {
        return {reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride),
                static_cast<std::size_t>(width)};
    }

    // Pixel (x, y) of an Xrgb32 view.
    std::uint32_t at(int x, int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride)[x];
    }

    // The first pixel of an Xrgb32 view, as a word.
    std::uint32_t* words() const { return reinterpret_cast<std::uint32_t*>(pixels); }

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vl
