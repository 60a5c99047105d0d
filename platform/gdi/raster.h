// Raster primitives: blits, fills and compared copies over surfaces.
// Callers (blit_and_fill.cpp) clip first; every primitive gets a non-empty
// rectangle that lies inside the destination and, shifted by the source
// offset, inside the source.
//
// Each primitive runs one set of loops, picked once, at start, as the best of
// those this processor runs (raster_implementation.h); tests pick each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gdi/blit_op.h"
#include "gdi/changed_region.h"
#include "gdi/rop.h"
#include "gdi/row_parts.h"
#include "base/pixel_view.h"

namespace vl::raster {

// D = rop(P, S, D) over op.to, reading `src`, which may be the destination
// itself, overlapping or not. The destination may be Mono1 or Xrgb32, and
// so may the source.
void blit(const PixelView& dst, const PixelView& src, const BlitOp& op);

// D = rop(P, D) over `dst_rect`, for an operation that reads no source.
void blit_no_source(const PixelView& dst, const Rect& dst_rect, std::uint8_t rop, std::uint32_t pattern);

// Sets every pixel of `dst_rect` to `pixel` (for Mono1: 0 or 1 in bit 0).
void solid_fill(const PixelView& dst, const Rect& dst_rect, std::uint32_t pixel);

// Writes the pixels of rows [y, y + rows) of the Xrgb32 `dst`, each made of
// `parts` (left to right, none overlapping another), that differ from what
// it holds, and notes the runs written in `changed`, row by row from the top;
// what lies between the parts is taken to be what `dst` holds, and does not
// end a run.
void copy_changed(const PixelView& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed);

// The names of the sets of loops this processor runs, the one taken at
// start first.
std::vector<std::string_view> implementations();
// Runs the primitives on the named set from now on; false, changing
// nothing, for a set this processor does not run.
bool use_implementation(std::string_view name);

}  // namespace vl::raster
