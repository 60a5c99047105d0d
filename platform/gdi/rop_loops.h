// The raster-operation loops, written once over a vector type V and built by
// each set of loops (raster_implementation.h) for its own vectors. The loop
// is picked once per call, from the operation and the pair of pixel formats;
// inside, rows run over contiguous memory in vector registers where the
// destination is Xrgb32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/streamed_copy.h"
#include "gdi/blit_op.h"
#include "gdi/mono_colour.h"
#include "gdi/raster_vectors.h"
#include "gdi/rop.h"
#include "base/pixel_view.h"

namespace vl::raster {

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

template <class V, class Op>
[[gnu::always_inline]] inline void rows_32(const PixelView& dst, const Rect& r, const PixelView& src, int sx, int sy,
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

[[gnu::always_inline]] inline void copy_rows_32(const PixelView& dst, const Rect& r, const PixelView& src, int sx,
                                                int sy)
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

template <class V>
[[gnu::always_inline]] inline void solid_fill_with(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    if (dst.format == PixelFormat::Mono1) {
        fill_mono(dst, r, pixel);
        return;
    }
    for (int row = 0; row < r.height; ++row)
        fill_row_32<V>(dst.row32(r.y + row).data() + r.x, r.width, pixel);
}

template <class V>
[[gnu::always_inline]] inline void blit_with(const PixelView& dst, const PixelView& src_in, const BlitOp& op)
{
    const Rect& r = op.to;
    PixelView src = src_in;
    const int sx = r.x + op.src_dx;
    int sy = r.y + op.src_dy;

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

    const std::uint8_t rop = op.rop;
    const RopMasks masks = decompose(rop, op.colors.pattern);
    if (dst.format == PixelFormat::Mono1) {
        blit_into_mono(dst, r, src, sx, sy, masks, op.colors.source_bk);
        return;
    }
    // Copy, AND and AND-NOT are every frame's three operations; the
    // tick benchmark measured the general loop slower on them.
    const bool pattern = uses_pattern(rop);
    if (!pattern && rop == 0xCC && src.format == PixelFormat::Xrgb32) /* 0xCC: S */
        copy_rows_32(dst, r, src, sx, sy);
    else if (!pattern && rop == 0xCC)
        rows_32<V>(dst, r, src, sx, sy, op.colors, CopyOp{});
    else if (!pattern && rop == 0x88) /* 0x88: S & D */
        rows_32<V>(dst, r, src, sx, sy, op.colors, AndOp{});
    else if (!pattern && rop == 0x44) /* 0x44: S & ~D */
        rows_32<V>(dst, r, src, sx, sy, op.colors, AndNotOp{});
    else
        rows_32<V>(dst, r, src, sx, sy, op.colors, GeneralOp{masks});
}

template <class V>
[[gnu::always_inline]] inline void blit_no_source_with(const PixelView& dst, const Rect& r, std::uint8_t rop,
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
        paint_mono(dst, r, m);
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

}  // namespace vl::raster
