// Raster primitives: blits and fills over surfaces. Callers (blit_and_fill.cpp) clip
// first; every primitive gets a non-empty rectangle that lies inside the
// destination and, shifted by the source offset, inside the source.
//
// A ternary raster operation's index (bits 16..23 of the ROP code) is the
// truth table of f(P, S, D) evaluated at P = 0xF0, S = 0xCC, D = 0xAA. With
// a solid pattern every operation reduces, bit by bit, to
//     D' = (D & A) ^ X,   A = a0 ^ (S & ad),   X = x0 ^ (S & xd)
// where a0, ad, x0, xd depend only on the index and the pattern. One general
// loop therefore covers every operation; copy, AND and AND-NOT get their own
// loops because the program's every frame runs through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gdi/changed_region.h"
#include "gdi/surface.h"

namespace vl::raster {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Does the operation read the source, the pattern, the destination?
constexpr bool uses_source(std::uint8_t rop)
{
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}
constexpr bool uses_pattern(std::uint8_t rop)
{
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}
constexpr bool uses_dest(std::uint8_t rop)
{
    return ((rop >> 1) & 0x55) != (rop & 0x55);
}

constexpr std::uint8_t rop_index(DWORD rop)
{
    return static_cast<std::uint8_t>((rop >> 16) & 0xFF);
}

struct RopMasks {
    std::uint32_t a0 = 0;
    std::uint32_t ad = 0;
    std::uint32_t x0 = 0;
    std::uint32_t xd = 0;
};

// The masks of `rop` with the solid pattern `pattern` (a pixel value).
RopMasks decompose(std::uint8_t rop, std::uint32_t pattern);

// Colours a blit needs besides its operation.
struct BlitColors {
    std::uint32_t pattern = kWhitePixel;    // the destination DC's brush, as a pixel
    std::uint32_t mono_zero = kBlackPixel;  // mono source into colour: 0 bits (text colour)
    std::uint32_t mono_one = kWhitePixel;   // mono source into colour: 1 bits (background colour)
    std::uint32_t source_bk = kWhitePixel;  // colour source into mono: this colour becomes 1
};

// One blit: where it lands, where it reads, what it does. Every way a blit
// is done (at once, recorded and done later, worked out on the way from a
// bitmap whose drawing waits) takes this one value, so none can lose a part.
struct BlitOp {
    PixelRect to;    // in the destination
    int src_dx = 0;  // destination pixel (x, y) reads source pixel (x + src_dx, y + src_dy)
    int src_dy = 0;
    std::uint8_t rop = 0xCC; /* 0xCC: S */
    BlitColors colors;

    // A plain copy (S) into `to` from the source shifted by (src_dx, src_dy).
    static BlitOp copy(const PixelRect& to, int src_dx, int src_dy)
    {
        BlitOp op;
        op.to = to;
        op.src_dx = src_dx;
        op.src_dy = src_dy;
        return op;
    }

    // The same blit over the part of `to` inside `clip`, for a destination
    // that holds the pixels from (x0, y0) on at its top left corner; an empty
    // `to` when nothing of it is inside.
    BlitOp part(const PixelRect& clip, int x0, int y0) const;
};

// D = rop(P, S, D) over op.to, reading `src`, which may be the destination
// itself, overlapping or not. The destination may be Mono1 or Xrgb32, and
// so may the source.
void blit(const Surface& dst, const Surface& src, const BlitOp& op);

// D = rop(P, D) over `dst_rect`, for an operation that reads no source.
void blit_no_source(const Surface& dst, const PixelRect& dst_rect, std::uint8_t rop, std::uint32_t pattern);

// Sets every pixel of `dst_rect` to `pixel` (for Mono1: 0 or 1 in bit 0).
void solid_fill(const Surface& dst, const PixelRect& dst_rect, std::uint32_t pixel);

// Gaps of fewer unchanged pixels than this between changed ones in a row
// are written over (with what they hold) rather than ending a run.
inline constexpr int kRunGap = 64;

// Writes the pixels of the Xrgb32 `src` from (sx, sy) on that differ from
// what the Xrgb32 `dst` holds in `dst_rect`, and notes the runs written in
// `changed`, row by row from the top.
void copy_changed(const Surface& dst, const PixelRect& dst_rect, const Surface& src, int sx, int sy,
                  ChangedRegion& changed);

// Columns [x, x + width) of the rows a compared copy writes, read from
// pixels of their own: row k from `first` plus k * `stride` bytes (a stride
// of 0 reads one row of pixels for every row).
struct RowPart {
    int x = 0;
    int width = 0;
    const std::uint32_t* first = nullptr;
    std::ptrdiff_t stride = 0;

    const std::uint32_t* row(int k) const
    {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::byte*>(first) +
                                                      static_cast<std::ptrdiff_t>(k) * stride);
    }
};

// copy_changed over rows [y, y + rows) of `dst`, each made of `parts` (left
// to right, none overlapping another); what lies between them is taken to be
// what `dst` holds, and does not end a run.
void copy_changed(const Surface& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed);

// Which vector loops the primitives run: the widest this processor has (the
// default), or the 128-bit ones every x86-64 has, so that tests on a wide
// machine check the narrow loops too.
enum class VectorWidth { Widest, Narrow };
void set_vector_width(VectorWidth width);

}  // namespace vl::raster
