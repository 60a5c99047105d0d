// Blit and fill loops. The loop is picked once per call, from the operation
// and the pair of pixel formats; inside, rows run over contiguous memory in
// vector registers where the destination is Xrgb32: 256-bit AVX2 ones where
// the processor has them, otherwise the 128-bit SSE2 ones every x86-64 has.
#include "gdi/raster.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>
#include <vector>

#include "base/streamed_copy.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VL_RASTER_AVX2 1
#include <immintrin.h>
#else
#define VL_RASTER_AVX2 0
#endif

namespace vl::raster {
namespace {

// The vector helpers are always inlined, so their by-value vectors never
// cross a call and the ABI note GCC gives for the 256-bit ones does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef std::uint32_t V4 __attribute__((vector_size(16)));
typedef std::uint32_t V8 __attribute__((vector_size(32)));

template <class V>
inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(std::uint32_t));

template <class V>
[[gnu::always_inline]] inline V load(const std::uint32_t* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(std::uint32_t* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline V splat(std::uint32_t x)
{
    V v;
    for (int k = 0; k < kLanes<V>; ++k)
        v[k] = x;
    return v;
}

// The operations, each usable on one pixel or on a vector of them.
struct CopyOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T, T s) const
    {
        return s;
    }
};
struct AndOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const
    {
        return d & s;
    } /* 0x88: S & D */
};
struct AndNotOp {
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const
    {
        return s & ~d;
    } /* 0x44: S & ~D */
};
struct GeneralOp {
    RopMasks m;
    template <class T>
    [[gnu::always_inline]] T operator()(T d, T s) const
    {
        return (d & (m.a0 ^ (s & m.ad))) ^ (m.x0 ^ (s & m.xd));
    }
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

template <class V, class Op>
[[gnu::always_inline]] inline void row_32_from_32(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n,
                                                  Op op)
{
    constexpr int N = kLanes<V>;
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int g = 0; g < 16; g += N)
            store<V>(d + i + g, op(load<V>(d + i + g), load<V>(s + i + g)));
    for (; i + N <= n; i += N)
        store<V>(d + i, op(load<V>(d + i), load<V>(s + i)));
    for (; i < n; ++i)
        d[i] = op(d[i], s[i]);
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

template <class V, class Op>
[[gnu::always_inline]] inline void rows_32(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy,
                                           const BlitColors& c, Op op)
{
    for (int row = 0; row < r.height; ++row) {
        std::uint32_t* d = dst.row32(r.y + row).data() + r.x;
        if (src.format == PixelFormat::Xrgb32)
            row_32_from_32<V>(d, src.row32(sy + row).data() + sx, r.width, op);
        else
            row_32_from_1<V>(d, src.row(sy + row).data(), sx, r.width, c.mono_zero, c.mono_one, op);
    }
}

void copy_rows_32(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy)
{
    if (dst.shown_from) {
        for (int row = 0; row < r.height; ++row)
            copy_streamed(dst.row32(r.y + row).data() + r.x, src.row32(sy + row).data() + sx, r.width);
        end_streamed_copies();
        return;
    }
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

template <class V>
[[gnu::always_inline]] inline void fill_row_32(std::uint32_t* d, int n, std::uint32_t pixel)
{
    const auto b = static_cast<unsigned char>(pixel);
    if (pixel == b * 0x01010101u) {
        std::memset(d, b, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        return;
    }
    const V v = splat<V>(pixel);
    int i = 0;
    for (; i + kLanes<V> <= n; i += kLanes<V>)
        store<V>(d + i, v);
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

template <class V>
[[gnu::always_inline]] inline void solid_fill_with(const Surface& dst, const PixelRect& r, std::uint32_t pixel)
{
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
        fill_row_32<V>(dst.row32(r.y + row).data() + r.x, r.width, pixel);
}

template <class V>
[[gnu::always_inline]] inline void blit_with(const Surface& dst, const PixelRect& r, const Surface& src_in, int src_dx,
                                             int src_dy, std::uint8_t rop, const BlitColors& colors)
{
    Surface src = src_in;
    const int sx = r.x + src_dx;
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
    // Copy, AND and AND-NOT are every frame's three operations; the
    // tick benchmark measured the general loop slower on them.
    const bool pattern = uses_pattern(rop);
    if (!pattern && rop == 0xCC && src.format == PixelFormat::Xrgb32) /* 0xCC: S */
        copy_rows_32(dst, r, src, sx, sy);
    else if (!pattern && rop == 0xCC)
        rows_32<V>(dst, r, src, sx, sy, colors, CopyOp{});
    else if (!pattern && rop == 0x88) /* 0x88: S & D */
        rows_32<V>(dst, r, src, sx, sy, colors, AndOp{});
    else if (!pattern && rop == 0x44) /* 0x44: S & ~D */
        rows_32<V>(dst, r, src, sx, sy, colors, AndNotOp{});
    else
        rows_32<V>(dst, r, src, sx, sy, colors, GeneralOp{masks});
}

template <class V>
[[gnu::always_inline]] inline void blit_no_source_with(const Surface& dst, const PixelRect& r, std::uint8_t rop,
                                                       std::uint32_t pattern)
{
    if (!uses_dest(rop)) {
        // 0x00, 0xFF, pattern copies: the result depends on the pattern alone.
        const RopMasks m = decompose(rop, pattern);
        solid_fill_with<V>(dst, r, dst.format == PixelFormat::Mono1 ? (m.x0 & 1u) : m.x0);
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
    const V a = splat<V>(m.a0);
    const V x = splat<V>(m.x0);
    for (int row = 0; row < r.height; ++row) {
        std::uint32_t* d = dst.row32(r.y + row).data() + r.x;
        int i = 0;
        for (; i + kLanes<V> <= r.width; i += kLanes<V>)
            store<V>(d + i, (load<V>(d + i) & a) ^ x);
        for (; i < r.width; ++i)
            d[i] = (d[i] & m.a0) ^ m.x0;
    }
}

// The lanes of a vector ORed together, in registers.
[[gnu::always_inline]] inline std::uint32_t or_lanes(V4 v)
{
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2);
    return v[0];
}

template <class V, int... K>
[[gnu::always_inline]] inline V lane_bits(std::integer_sequence<int, K...>)
{
    return V{(1u << K)...};
}

// Bit k set where lane k of the two vectors of pixels differs.
template <class V>
[[gnu::always_inline]] inline unsigned differing_lanes(const std::uint32_t* a, const std::uint32_t* b)
{
    const V x = load<V>(a) ^ load<V>(b);
    if (or_lanes(x) == 0)
        return 0;
    return or_lanes(V((x != 0) & lane_bits<V>(std::make_integer_sequence<int, kLanes<V>>{})));
}

// The runs of one row, noted as changed pixels turn up from left to right:
// fewer than kRunGap pixels that are the same do not end a run.
struct RowRuns {
    ChangedRegion& changed;
    int y;
    int start = -1;
    int last = -1;

    [[gnu::always_inline]] void mark(int first, int end)
    {
        if (start >= 0 && first - last > kRunGap) {
            changed.add_run(y, start, last + 1);
            start = -1;
        }
        if (start < 0)
            start = first;
        last = end;
    }
    void end()
    {
        if (start >= 0)
            changed.add_run(y, start, last + 1);
    }
};

// Part of a row: the n pixels of `s` that differ from `d` are written into
// it, a vector at a time, and marked as columns from x0 on.
template <class V>
[[gnu::always_inline]] inline void copy_changed_part(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                                     int n, int x0, RowRuns& runs)
{
    constexpr int N = kLanes<V>;
    int i = 0;
    for (; i + N <= n; i += N) {
        const unsigned m = differing_lanes<V>(d + i, s + i);
        if (m == 0)
            continue;
        store<V>(d + i, load<V>(s + i));
        runs.mark(x0 + i + __builtin_ctz(m), x0 + i + 31 - __builtin_clz(m));
    }
    for (; i < n; ++i) {
        if (d[i] != s[i]) {
            d[i] = s[i];
            runs.mark(x0 + i, x0 + i);
        }
    }
}

template <class V>
[[gnu::always_inline]] inline void copy_changed_with(const Surface& dst, int y, int rows,
                                                     std::span<const RowPart> parts, ChangedRegion& changed)
{
    for (int row = 0; row < rows; ++row) {
        RowRuns runs{changed, y + row};
        std::uint32_t* d = dst.row32(y + row).data();
        for (const RowPart& p : parts)
            copy_changed_part<V>(d + p.x, p.row(row), p.width, p.x, runs);
        runs.end();
    }
}

#if VL_RASTER_AVX2
// The same loops built for AVX2, taken when the processor has it.
[[gnu::target("avx2")]] void blit_avx2(const Surface& dst, const PixelRect& r, const Surface& src, int src_dx,
                                       int src_dy, std::uint8_t rop, const BlitColors& colors)
{
    blit_with<V8>(dst, r, src, src_dx, src_dy, rop, colors);
}

[[gnu::target("avx2")]] void blit_no_source_avx2(const Surface& dst, const PixelRect& r, std::uint8_t rop,
                                                 std::uint32_t pattern)
{
    blit_no_source_with<V8>(dst, r, rop, pattern);
}

[[gnu::target("avx2")]] void solid_fill_avx2(const Surface& dst, const PixelRect& r, std::uint32_t pixel)
{
    solid_fill_with<V8>(dst, r, pixel);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i at(const std::uint32_t* p, int k)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * k));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void put(std::uint32_t* p, int k, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8 * k), v);
}

// Bit k set where lane k of the two is the same.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned same(__m256i a, __m256i b)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b))));
}

// Bit k set where pixel k of the 32 at `d` and `s` differs; when any does,
// the 32 of `s` are stored over those of `d`.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned copy_32_if_changed_avx2(std::uint32_t* d,
                                                                                    const std::uint32_t* s)
{
    const __m256i v0 = at(s, 0), v1 = at(s, 1), v2 = at(s, 2), v3 = at(s, 3);
    const __m256i w0 = at(d, 0), w1 = at(d, 1), w2 = at(d, 2), w3 = at(d, 3);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(v0, w0), _mm256_xor_si256(v1, w1)),
                                        _mm256_or_si256(_mm256_xor_si256(v2, w2), _mm256_xor_si256(v3, w3)));
    if (_mm256_testz_si256(any, any))
        return 0;
    put(d, 0, v0);
    put(d, 1, v1);
    put(d, 2, v2);
    put(d, 3, v3);
    return ~(same(v0, w0) | same(v1, w1) << 8 | same(v2, w2) << 16 | same(v3, w3) << 24);
}

// The same for 8 pixels.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned copy_8_if_changed_avx2(std::uint32_t* d,
                                                                                   const std::uint32_t* s)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const unsigned same = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, w))));
    if (same == 0xFFu)
        return 0;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    return ~same & 0xFFu;
}

// copy_changed_part with 32 pixels a step: one test and one branch for 32
// that are the same, which is most of a frame; 32 with any change are
// copied whole, as a run takes in the few the same between its changes.
[[gnu::target("avx2")]] void copy_changed_avx2(const Surface& dst, int y, int rows, std::span<const RowPart> parts,
                                               ChangedRegion& changed)
{
    for (int row = 0; row < rows; ++row) {
        RowRuns runs{changed, y + row};
        std::uint32_t* const line = dst.row32(y + row).data();
        for (const RowPart& p : parts) {
            std::uint32_t* __restrict d = line + p.x;
            const std::uint32_t* __restrict s = p.row(row);
            const int n = p.width;
            int i = 0;
            for (; i + 32 <= n; i += 32) {
                const unsigned m = copy_32_if_changed_avx2(d + i, s + i);
                if (m != 0)
                    runs.mark(p.x + i + __builtin_ctz(m), p.x + i + 31 - __builtin_clz(m));
            }
            for (; i + 8 <= n; i += 8) {
                const unsigned m = copy_8_if_changed_avx2(d + i, s + i);
                if (m != 0)
                    runs.mark(p.x + i + __builtin_ctz(m), p.x + i + 31 - __builtin_clz(m));
            }
            for (; i < n; ++i) {
                if (d[i] != s[i]) {
                    d[i] = s[i];
                    runs.mark(p.x + i, p.x + i);
                }
            }
        }
        runs.end();
    }
}

bool g_narrow = false;

bool has_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && !g_narrow;
}
#endif

}  // namespace

void set_vector_width(VectorWidth width)
{
#if VL_RASTER_AVX2
    g_narrow = width == VectorWidth::Narrow;
#else
    (void)width;
#endif
}

BlitOp BlitOp::part(const PixelRect& clip, int x0, int y0) const
{
    const int left = std::max(to.x, clip.x);
    const int top = std::max(to.y, clip.y);
    const int right = std::min(to.x + to.width, clip.x + clip.width);
    const int bottom = std::min(to.y + to.height, clip.y + clip.height);
    BlitOp out = *this;
    out.to = right > left && bottom > top ? PixelRect{left - x0, top - y0, right - left, bottom - top} : PixelRect{};
    out.src_dx = src_dx + x0;
    out.src_dy = src_dy + y0;
    return out;
}

void blit(const Surface& dst, const Surface& src, const BlitOp& op)
{
    assert_inside(dst, op.to);
#if VL_RASTER_AVX2
    if (has_avx2())
        return blit_avx2(dst, op.to, src, op.src_dx, op.src_dy, op.rop, op.colors);
#endif
    blit_with<V4>(dst, op.to, src, op.src_dx, op.src_dy, op.rop, op.colors);
}

void blit_no_source(const Surface& dst, const PixelRect& r, std::uint8_t rop, std::uint32_t pattern)
{
    assert_inside(dst, r);
#if VL_RASTER_AVX2
    if (has_avx2())
        return blit_no_source_avx2(dst, r, rop, pattern);
#endif
    blit_no_source_with<V4>(dst, r, rop, pattern);
}

void copy_changed(const Surface& dst, const PixelRect& r, const Surface& src, int sx, int sy, ChangedRegion& changed)
{
    assert_inside(src, PixelRect{sx, sy, r.width, r.height});
    const RowPart part{r.x, r.width, src.row32(sy).data() + sx, src.stride};
    copy_changed(dst, r.y, r.height, std::span(&part, 1), changed);
}

void copy_changed(const Surface& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed)
{
    for ([[maybe_unused]] const RowPart& p : parts)
        assert_inside(dst, PixelRect{p.x, y, p.width, rows});
#if VL_RASTER_AVX2
    if (has_avx2())
        return copy_changed_avx2(dst, y, rows, parts, changed);
#endif
    copy_changed_with<V4>(dst, y, rows, parts, changed);
}

void solid_fill(const Surface& dst, const PixelRect& r, std::uint32_t pixel)
{
    assert_inside(dst, r);
#if VL_RASTER_AVX2
    if (has_avx2())
        return solid_fill_avx2(dst, r, pixel);
#endif
    solid_fill_with<V4>(dst, r, pixel);
}

}  // namespace vl::raster
