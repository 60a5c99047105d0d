// Between one-bit and colour pixels: a mono source expanded into a colour
// row (0 bits the text colour, 1 bits the background colour), and any
// source, or a fill, into a mono destination. Mono rows are MSB-first
// (surface.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "gdi/blit_op.h"
#include "gdi/raster_vectors.h"
#include "gdi/rop.h"
#include "base/pixel_view.h"

namespace vl::raster {

inline bool bit_at(const std::byte* row, int x)
{
    return ((std::to_integer<unsigned>(row[x >> 3]) >> (7 - (x & 7))) & 1u) != 0;
}

inline void set_bit_at(std::byte* row, int x, bool on)
{
    const auto bit = static_cast<std::byte>(0x80u >> (x & 7));
    if (on)
        row[x >> 3] |= bit;
    else
        row[x >> 3] &= ~bit;
}

// Eight source bits from bit `pos` on, the first in bit 7. All eight lie
// inside the row, so the second byte is read only when they straddle two.
inline unsigned eight_bits_at(const std::byte* row, int pos)
{
    const int k = pos >> 3;
    const int shift = pos & 7;
    unsigned b = std::to_integer<unsigned>(row[k]) << shift;
    if (shift != 0)
        b |= std::to_integer<unsigned>(row[k + 1]) >> (8 - shift);
    return b & 0xFFu;
}

// Thirty-two source bits from bit `pos` on, the first in bit 31; all of
// them lie inside the row, which makes the fifth byte safe to read when they
// straddle five.
[[gnu::always_inline]] inline std::uint32_t thirty_two_bits_at(const std::byte* row, int pos)
{
    const std::byte* p = row + (pos >> 3);
    const int shift = pos & 7;
    std::uint32_t w = (std::to_integer<std::uint32_t>(p[0]) << 24) | (std::to_integer<std::uint32_t>(p[1]) << 16) |
                      (std::to_integer<std::uint32_t>(p[2]) << 8) | std::to_integer<std::uint32_t>(p[3]);
    if (shift != 0)
        w = (w << shift) | (std::to_integer<std::uint32_t>(p[4]) >> (8 - shift));
    return w;
}

// The bit of each lane of pixels G .. G + lanes - 1 in a 32-pixel group,
// where pixel k is bit 31 - k.
template <class V, int G, int... K>
[[gnu::always_inline]] inline V group_bits(std::integer_sequence<int, K...>)
{
    return V{(1u << (31 - (G + K)))...};
}

// Stores op(D, expanded source) for every lane group G of one group of
// pixels, the bits of which are in `word`: 0 bits as `zero`, 1 bits as
// `zero ^ diff`. Unrolled, so each group's bit mask is a constant.
// The lane comparison's mask is reinterpreted with the compiler's bit cast:
// not every standard library built against has std::bit_cast.
template <class V, class Op, int... G>
[[gnu::always_inline]] inline void expand_groups(std::uint32_t* d, V word, std::uint32_t zero, std::uint32_t diff,
                                                 Op op, std::integer_sequence<int, G...>)
{
    constexpr int N = kLanes<V>;
    const auto lanes = std::make_integer_sequence<int, N>{};
    ((store<V>(d + G * N, op(load<V>(d + G * N),
                             zero ^ (__builtin_bit_cast(V, (word & group_bits<V, G * N>(lanes)) != 0) & diff)))),
     ...);
}

// Mono source into colour: 0 bits become `zero`, 1 bits `one`.
template <class V, class Op>
[[gnu::always_inline]] inline void row_32_from_1(std::uint32_t* __restrict d, const std::byte* __restrict s, int sx,
                                                 int n, std::uint32_t zero, std::uint32_t one, Op op)
{
    constexpr int N = kLanes<V>;
    const std::uint32_t diff = zero ^ one;
    int i = 0;
    for (; i + 32 <= n; i += 32)
        expand_groups<V>(d + i, splat<V>(thirty_two_bits_at(s, sx + i)), zero, diff, op,
                         std::make_integer_sequence<int, 32 / N>{});
    for (; i + 8 <= n; i += 8)
        expand_groups<V>(d + i, splat<V>(eight_bits_at(s, sx + i) << 24), zero, diff, op,
                         std::make_integer_sequence<int, 8 / N>{});
    for (; i < n; ++i)
        d[i] = op(d[i], bit_at(s, sx + i) ? one : zero);
}

// Into a mono destination, one bit at a time: the program never draws into
// a mono bitmap, so these only have to be right, and every set of loops
// shares them.
// D = rop(S, D) with the operation's masks, from a mono or colour source
// (whose `source_bk` pixels become 1).
void blit_into_mono(const PixelView& dst, const Rect& r, const PixelView& src, int sx, int sy, const RopMasks& m,
                    std::uint32_t source_bk);
// Every pixel of `r` to bit 0 of `pixel`.
void fill_mono(const PixelView& dst, const Rect& r, std::uint32_t pixel);
// D = (D & a0) ^ x0, bit 0 of each.
void paint_mono(const PixelView& dst, const Rect& r, const RopMasks& m);

}  // namespace vl::raster
