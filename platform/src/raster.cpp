// Blit and fill loops. The loop is picked once per call, from the operation
// and the pair of pixel formats; inside, rows run over contiguous memory,
// eight pixels at a time in 128-bit vectors where the destination is Xrgb32.
#include "raster.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

// The entry points are also built for AVX2 and picked when the process
// starts, where the compiler and the C library support that.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define VL_RASTER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VL_RASTER_CLONES
#endif

namespace vl::raster {
namespace {

// The vector helpers are always inlined, so their by-value vectors never
// cross a call and the ABI note GCC gives for them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight pixels. With the AVX2 clone of the entry points below, one register;
// otherwise two SSE2 ones, which every x86-64 has.
typedef std::uint32_t V8 __attribute__((vector_size(32)));
typedef std::int32_t V8i __attribute__((vector_size(32)));

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

[[gnu::always_inline]] inline V8 load8(const std::uint32_t* p)
{
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store8(std::uint32_t* p, V8 v)
{
    std::memcpy(p, &v, sizeof v);
}

// The operations, each usable on one pixel or on a vector of four.
struct CopyOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T, T s) const { return s; }
};
struct AndOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const { return d & s; } /* 0x88: S & D */
};
struct AndNotOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const { return s & ~d; } /* 0x44: S & ~D */
};
struct GeneralOp {
    RopMasks m;
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const { return (d & (m.a0 ^ (s & m.ad))) ^ (m.x0 ^ (s & m.xd)); }
};

bool bit_at(const std::byte* row, int x)
{
    return ((std::to_integer<unsigned>(row[x >> 3]) >> (7 - (x & 7))) & 1u) != 0;
}

void set_bit_at(std::byte* row, int x, bool on)
{
    const auto bit = static_cast<std::byte>(0x80u >> (x & 7));
    if (on)
        row[x >> 3] |= bit;
    else
        row[x >> 3] &= ~bit;
}

// Eight source bits from bit `pos` on, the first in bit 7. All eight lie
// inside the row, so the second byte is read only when they straddle two.
unsigned eight_bits_at(const std::byte* row, int pos)
{
    const int k = pos >> 3;
    const int shift = pos & 7;
    unsigned b = std::to_integer<unsigned>(row[k]) << shift;
    if (shift != 0)
        b |= std::to_integer<unsigned>(row[k + 1]) >> (8 - shift);
    return b & 0xFFu;
}

template <class Op>
[[gnu::always_inline]] inline void row_32_from_32(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                                  int n, Op op)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        store8(d + i, op(load8(d + i), load8(s + i)));
        store8(d + i + 8, op(load8(d + i + 8), load8(s + i + 8)));
    }
    for (; i + 8 <= n; i += 8)
        store8(d + i, op(load8(d + i), load8(s + i)));
    for (; i < n; ++i)
        d[i] = op(d[i], s[i]);
}

// Mono source into colour: 0 bits become `zero`, 1 bits `one`.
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

// Mono source into colour: 0 bits become `zero`, 1 bits `one`.
template <class Op>
[[gnu::always_inline]] inline void row_32_from_1(std::uint32_t* __restrict d, const std::byte* __restrict s, int sx,
                                                 int n, std::uint32_t zero, std::uint32_t one, Op op)
{
    // Pixel k of a group of 32 is bit 31 - k of the fetched word.
    const V8i kBits0 = {1 << 31, 1 << 30, 1 << 29, 1 << 28, 1 << 27, 1 << 26, 1 << 25, 1 << 24};
    const V8i kBits1 = {1 << 23, 1 << 22, 1 << 21, 1 << 20, 1 << 19, 1 << 18, 1 << 17, 1 << 16};
    const V8i kBits2 = {1 << 15, 1 << 14, 1 << 13, 1 << 12, 1 << 11, 1 << 10, 1 << 9, 1 << 8};
    const V8i kBits3 = {1 << 7, 1 << 6, 1 << 5, 1 << 4, 1 << 3, 1 << 2, 1 << 1, 1 << 0};
    const std::uint32_t diff = zero ^ one;
    const auto expand = [zero, diff](V8i word, V8i bits) {
        return zero ^ (std::bit_cast<V8>((word & bits) != 0) & diff);
    };
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const auto w = static_cast<std::int32_t>(thirty_two_bits_at(s, sx + i));
        const V8i ww = {w, w, w, w, w, w, w, w};
        store8(d + i, op(load8(d + i), expand(ww, kBits0)));
        store8(d + i + 8, op(load8(d + i + 8), expand(ww, kBits1)));
        store8(d + i + 16, op(load8(d + i + 16), expand(ww, kBits2)));
        store8(d + i + 24, op(load8(d + i + 24), expand(ww, kBits3)));
    }
    for (; i + 8 <= n; i += 8) {
        const auto b = static_cast<std::int32_t>(eight_bits_at(s, sx + i));
        const V8i bb = {b, b, b, b, b, b, b, b};
        store8(d + i, op(load8(d + i), expand(bb, kBits3)));
    }
    for (; i < n; ++i)
        d[i] = op(d[i], bit_at(s, sx + i) ? one : zero);
}

template <class Op>
[[gnu::always_inline]] inline void rows_32(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy, const BlitColors& c, Op op)
{
    for (int row = 0; row < r.height; ++row) {
        std::uint32_t* d = dst.row32(r.y + row).data() + r.x;
        if (src.format == PixelFormat::Xrgb32)
            row_32_from_32(d, src.row32(sy + row).data() + sx, r.width, op);
        else
            row_32_from_1(d, src.row(sy + row).data(), sx, r.width, c.mono_zero, c.mono_one, op);
    }
}

void copy_rows_32(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy)
{
    const std::size_t bytes = static_cast<std::size_t>(r.width) * sizeof(std::uint32_t);
    for (int row = 0; row < r.height; ++row)
        std::memcpy(dst.row32(r.y + row).data() + r.x, src.row32(sy + row).data() + sx, bytes);
}

// Any source into a mono destination, one bit at a time: the program never
// draws into a mono bitmap, so this path only has to be right.
void rows_1(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy, const RopMasks& m,
            std::uint32_t source_bk)
{
    const GeneralOp op{RopMasks{m.a0 & 1u, m.ad & 1u, m.x0 & 1u, m.xd & 1u}};
    const std::uint32_t bk = source_bk & 0x00FFFFFFu;
    for (int row = 0; row < r.height; ++row) {
        std::byte* d = dst.row(r.y + row).data();
        const std::byte* s = src.row(sy + row).data();
        for (int i = 0; i < r.width; ++i) {
            std::uint32_t sbit;
            if (src.format == PixelFormat::Mono1)
                sbit = bit_at(s, sx + i) ? 1u : 0u;
            else
                sbit = (reinterpret_cast<const std::uint32_t*>(s)[sx + i] & 0x00FFFFFFu) == bk ? 1u : 0u;
            const std::uint32_t dbit = bit_at(d, r.x + i) ? 1u : 0u;
            set_bit_at(d, r.x + i, op(dbit, sbit) != 0);
        }
    }
}

[[gnu::always_inline]] inline void fill_row_32(std::uint32_t* d, int n, std::uint32_t pixel)
{
    const auto b = static_cast<unsigned char>(pixel);
    if (pixel == b * 0x01010101u) {
        std::memset(d, b, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        return;
    }
    const V8 v = {pixel, pixel, pixel, pixel, pixel, pixel, pixel, pixel};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        store8(d + i, v);
    for (; i < n; ++i)
        d[i] = pixel;
}

void assert_inside(const Surface& s, const PixelRect& r)
{
    (void)s;
    (void)r;
    assert(r.width > 0 && r.height > 0);
    assert(r.x >= 0 && r.y >= 0 && r.x + r.width <= s.width && r.y + r.height <= s.height);
}

}  // namespace

RopMasks decompose(std::uint8_t rop, std::uint32_t pattern)
{
    // For one pattern bit p the operation is a function of S and D only:
    // f(s, d) = bit (4p + 2s + d) of the index, and per value of s,
    // f = (d & (f(s,0) ^ f(s,1))) ^ f(s,0).
    RopMasks byp[2];
    for (unsigned p = 0; p < 2; ++p) {
        const unsigned nibble = (rop >> (4 * p)) & 0xFu;
        const auto f = [nibble](unsigned s, unsigned d) { return (nibble >> (2 * s + d)) & 1u; };
        const unsigned a_s0 = f(0, 0) ^ f(0, 1);
        const unsigned a_s1 = f(1, 0) ^ f(1, 1);
        const auto all = [](unsigned bit) { return bit ? kAllOnes : 0u; };
        byp[p] = RopMasks{all(a_s0), all(a_s0 ^ a_s1), all(f(0, 0)), all(f(0, 0) ^ f(1, 0))};
    }
    const auto mix = [pattern](std::uint32_t when0, std::uint32_t when1) { return (pattern & when1) | (~pattern & when0); };
    return RopMasks{mix(byp[0].a0, byp[1].a0), mix(byp[0].ad, byp[1].ad), mix(byp[0].x0, byp[1].x0),
                    mix(byp[0].xd, byp[1].xd)};
}

VL_RASTER_CLONES void blit(const Surface& dst, const PixelRect& r, const Surface& src_in, int src_dx, int src_dy, std::uint8_t rop,
          const BlitColors& colors)
{
    assert_inside(dst, r);
    Surface src = src_in;
    int sx = r.x + src_dx;
    int sy = r.y + src_dy;
    assert_inside(src, PixelRect{sx, sy, r.width, r.height});

    // Blitting a surface onto itself where the rectangles overlap: read from
    // a copy of the source rows, so no pixel is read after it was written.
    std::vector<std::byte> copy;
    if (src.pixels == dst.pixels && sy < r.y + r.height && r.y < sy + r.height) {
        copy.assign(src.pixels + static_cast<std::ptrdiff_t>(sy) * src.stride,
                    src.pixels + static_cast<std::ptrdiff_t>(sy + r.height) * src.stride);
        src.pixels = copy.data();
        src.height = r.height;
        sy = 0;
    }

    const RopMasks masks = decompose(rop, colors.pattern);
    if (dst.format == PixelFormat::Mono1) {
        rows_1(dst, r, src, sx, sy, masks, colors.source_bk);
        return;
    }
    const bool pattern = uses_pattern(rop);
    if (!pattern && rop == 0xCC && src.format == PixelFormat::Xrgb32) { /* 0xCC: S */
        copy_rows_32(dst, r, src, sx, sy);
        return;
    }
    if (!pattern && rop == 0xCC) {
        rows_32(dst, r, src, sx, sy, colors, CopyOp{});
        return;
    }
    if (!pattern && rop == 0x88) { /* 0x88: S & D */
        rows_32(dst, r, src, sx, sy, colors, AndOp{});
        return;
    }
    if (!pattern && rop == 0x44) { /* 0x44: S & ~D */
        rows_32(dst, r, src, sx, sy, colors, AndNotOp{});
        return;
    }
    rows_32(dst, r, src, sx, sy, colors, GeneralOp{masks});
}

VL_RASTER_CLONES void blit_no_source(const Surface& dst, const PixelRect& r, std::uint8_t rop, std::uint32_t pattern)
{
    assert_inside(dst, r);
    if (!uses_dest(rop)) {
        // 0x00, 0xFF, pattern copies: the result depends on the pattern alone.
        const RopMasks m = decompose(rop, pattern);
        solid_fill(dst, r, dst.format == PixelFormat::Mono1 ? (m.x0 & 1u) : m.x0);
        return;
    }
    if (rop == 0xAA) /* 0xAA: D */
        return;
    // With no source, D' = (D & a0) ^ x0.
    const RopMasks m = decompose(rop, pattern);
    if (dst.format == PixelFormat::Mono1) {
        for (int row = 0; row < r.height; ++row) {
            std::byte* d = dst.row(r.y + row).data();
            for (int i = 0; i < r.width; ++i) {
                const std::uint32_t dbit = bit_at(d, r.x + i) ? 1u : 0u;
                set_bit_at(d, r.x + i, (((dbit & m.a0) ^ m.x0) & 1u) != 0);
            }
        }
        return;
    }
    const V8 a = {m.a0, m.a0, m.a0, m.a0, m.a0, m.a0, m.a0, m.a0};
    const V8 x = {m.x0, m.x0, m.x0, m.x0, m.x0, m.x0, m.x0, m.x0};
    for (int row = 0; row < r.height; ++row) {
        std::uint32_t* d = dst.row32(r.y + row).data() + r.x;
        int i = 0;
        for (; i + 8 <= r.width; i += 8)
            store8(d + i, (load8(d + i) & a) ^ x);
        for (; i < r.width; ++i)
            d[i] = (d[i] & m.a0) ^ m.x0;
    }
}

VL_RASTER_CLONES void solid_fill(const Surface& dst, const PixelRect& r, std::uint32_t pixel)
{
    assert_inside(dst, r);
    if (dst.format == PixelFormat::Mono1) {
        const bool on = (pixel & 1u) != 0;
        for (int row = 0; row < r.height; ++row) {
            std::byte* d = dst.row(r.y + row).data();
            for (int i = 0; i < r.width; ++i)
                set_bit_at(d, r.x + i, on);
        }
        return;
    }
    for (int row = 0; row < r.height; ++row)
        fill_row_32(dst.row32(r.y + row).data() + r.x, r.width, pixel);
}

}  // namespace vl::raster
