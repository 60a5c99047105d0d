#include "formats/dib.h"

#include <algorithm>

#include "base/bytes.h"

namespace vl {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;

bool is_supported_depth(std::uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// The colour-table index of pixel x in a stored row of `bit_count` bits a pixel.
std::uint32_t index_in(std::span<const std::byte> r, std::uint32_t x, std::uint16_t bit_count)
{
    switch (bit_count) {
    case 1:
        return (std::to_integer<std::uint32_t>(r[x / 8]) >> (7 - x % 8)) & 1u;
    case 4:
        return (std::to_integer<std::uint32_t>(r[x / 2]) >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
    case 8:
        return std::to_integer<std::uint32_t>(r[x]);
    default:
        return 0;
    }
}

}  // namespace

std::optional<Dib> read_dib(std::span<const std::byte> packed, DibLayout layout)
{
    const ByteReader in(packed);
    if (!in.has(0, kInfoHeaderSize))
        return std::nullopt;

    // Larger headers (V4, V5) begin with the same 40 bytes; the colour table
    // follows whatever size the header declares.
    const std::uint32_t header_size = in.u32(0);
    if (header_size < kInfoHeaderSize || !in.has(0, header_size))
        return std::nullopt;

    const std::int32_t width = in.i32(4);
    const std::int32_t stored_height = in.i32(8);
    const std::uint16_t planes = in.u16(12);
    const std::uint16_t bit_count = in.u16(14);
    const std::uint32_t compression = in.u32(16);
    const std::uint32_t clr_used = in.u32(32);

    if (planes != 1 || !is_supported_depth(bit_count) || compression != kBiRgb)
        return std::nullopt;
    if (width <= 0 || width > kMaxDibDimension)
        return std::nullopt;

    Dib dib;
    dib.width = width;
    dib.bit_count = bit_count;
    // Written as a comparison before negating, so INT32_MIN never overflows.
    if (stored_height > 0) {
        dib.height = stored_height;
    } else if (stored_height < 0 && stored_height >= -kMaxDibDimension * 2) {
        if (layout == DibLayout::icon)
            return std::nullopt;  // icon images are always stored bottom-up
        dib.height = -stored_height;
        dib.top_down = true;
    } else {
        return std::nullopt;
    }
    if (layout == DibLayout::icon) {
        if (dib.height % 2 != 0)
            return std::nullopt;
        dib.height /= 2;
    }
    if (dib.height > kMaxDibDimension)
        return std::nullopt;

    // biClrUsed 0 means the full table for the depth; true colour needs none,
    // though a writer may still put an optional table in front of the pixels.
    const std::uint32_t full_table = bit_count <= 8 ? (1u << bit_count) : 0;
    std::uint32_t table_entries = clr_used == 0 ? full_table : clr_used;
    if (bit_count <= 8 && table_entries > full_table)
        return std::nullopt;
    if (table_entries > 256)
        return std::nullopt;

    const std::uint64_t table_offset = header_size;
    const std::uint64_t table_bytes = std::uint64_t{table_entries} * 4;
    if (!in.has(table_offset, table_bytes))
        return std::nullopt;
    if (bit_count <= 8) {
        dib.palette_size = table_entries;
        for (std::uint32_t i = 0; i < table_entries; ++i) {
            const std::uint64_t at = table_offset + std::uint64_t{i} * 4;
            // RGBQUAD: blue, green, red, reserved.
            dib.palette[i] = (std::uint32_t{in.u8(at + 2)} << 16) | (std::uint32_t{in.u8(at + 1)} << 8) | in.u8(at);
        }
    }

    // Rows fill whole 4-byte words. biSizeImage may be 0 for BI_RGB and is
    // not trusted: the row data is sized from the dimensions alone.
    const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * bit_count + 31) / 32 * 4;
    const std::uint64_t pixels_offset = table_offset + table_bytes;
    const std::uint64_t pixels_bytes = stride * static_cast<std::uint32_t>(dib.height);
    if (!in.has(pixels_offset, pixels_bytes))
        return std::nullopt;

    dib.stride = static_cast<std::size_t>(stride);
    dib.bits = packed.subspan(static_cast<std::size_t>(pixels_offset), static_cast<std::size_t>(pixels_bytes));
    dib.end = static_cast<std::size_t>(pixels_offset + pixels_bytes);
    return dib;
}

std::span<const std::byte> Dib::row(std::int32_t y) const
{
    const std::int32_t stored = top_down ? y : height - 1 - y;
    return bits.subspan(static_cast<std::size_t>(stored) * stride, stride);
}

std::uint32_t Dib::index_at(std::int32_t x, std::int32_t y) const
{
    return index_in(row(y), static_cast<std::uint32_t>(x), bit_count);
}

void Dib::indices(std::int32_t y, std::span<std::uint8_t> out) const
{
    const std::span<const std::byte> r = row(y);
    const std::size_t n = std::min(out.size(), static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < n; ++x)
        out[x] = static_cast<std::uint8_t>(index_in(r, static_cast<std::uint32_t>(x), bit_count));
}

std::uint32_t Dib::rgb_at(std::int32_t x, std::int32_t y) const
{
    if (bit_count <= 8) {
        const std::uint32_t i = index_at(x, y);
        return i < palette_size ? palette[i] : 0;
    }
    const std::span<const std::byte> r = row(y);
    const std::size_t at = static_cast<std::size_t>(x) * (bit_count / 8);
    // Stored blue, green, red (and an unused byte at 32 bits).
    return (std::to_integer<std::uint32_t>(r[at + 2]) << 16) | (std::to_integer<std::uint32_t>(r[at + 1]) << 8) |
           std::to_integer<std::uint32_t>(r[at]);
}

}  // namespace vl
