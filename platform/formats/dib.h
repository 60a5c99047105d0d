// Reader for packed device-independent bitmaps: a BITMAPINFOHEADER (or a
// larger header that starts with one), the colour table, then the pixel rows,
// as a bitmap resource stores them. Reads 1, 4 and 8 bits per pixel through a
// colour table and 24 and 32 bits per pixel BI_RGB, bottom-up or top-down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vl {

// Largest width or height accepted. Well beyond any picture the program
// carries, small enough that width times height never troubles a size_t.
inline constexpr std::int32_t kMaxDibDimension = 16384;

struct Dib {
    std::int32_t width = 0;
    std::int32_t height = 0;  // of the picture, always positive
    bool top_down = false;    // first stored row is the top row
    std::uint16_t bit_count = 0;
    std::uint32_t palette_size = 0;            // entries in the colour table
    std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB, first palette_size valid
    std::span<const std::byte> bits;           // the stored rows, stride bytes each
    std::size_t stride = 0;
    std::size_t end = 0;  // offset just past the pixel rows within the input

    // Stored bytes of picture row y, counted from the top.
    std::span<const std::byte> row(std::int32_t y) const;

    // The colour-table index at (x, y); only for bit_count <= 8.
    std::uint32_t index_at(std::int32_t x, std::int32_t y) const;

    // The colour-table indices of picture row y, one per pixel of `out`
    // (at most width); only for bit_count <= 8. Finds the row once.
    void indices(std::int32_t y, std::span<std::uint8_t> out) const;

    // The colour at (x, y) as 0x00RRGGBB. An index past the colour table reads
    // as black.
    std::uint32_t rgb_at(std::int32_t x, std::int32_t y) const;
};

enum class DibLayout {
    plain,  // biHeight is the picture's height
    icon,   // biHeight counts the colour image and the AND mask after it: twice the height
};

// Parses `packed`, checking every size against the buffer. Empty when the data
// is truncated or inconsistent, or uses a depth or compression not read here.
std::optional<Dib> read_dib(std::span<const std::byte> packed, DibLayout layout = DibLayout::plain);

}  // namespace vl
