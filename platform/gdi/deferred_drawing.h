// Drawing into a colour memory bitmap is recorded rather than done: a fill
// of the whole bitmap becomes its one colour, a blit from another bitmap
// joins its list of pending blits. The pixels are worked out only when
// something needs them. A blit *from* such a bitmap works them out a band of
// rows at a time on the way to its destination, so a frame composed in a back
// buffer and copied to a window is written once, into the window, and the
// clear that follows the copy writes nothing.
//
// The rule that keeps this exact: a pending blit reads the stored pixels of
// its source, settled when the blit was recorded, so before a bitmap's
// stored pixels change or go away every bitmap with a pending blit from them
// is settled first.
#pragma once

#include <cstdint>

#include "gdi/objects.h"
#include "gdi/raster.h"

namespace vl {

// Whether the bitmap's stored pixels are not (yet) its pixels.
bool is_deferred(const Bitmap& bm);

// Makes the stored pixels the bitmap's pixels, ready to be read.
void settle(Bitmap& bm);

// Settles the bitmaps whose pending blits read this one's stored pixels.
void settle_readers(const Bitmap& bm);

// Readies the stored pixels to be read and written in place.
void settle_for_writing(Bitmap& bm);

// Records a fill of `r` with `pixel`; false (nothing done) unless `r` is
// the whole bitmap.
bool defer_fill(HBITMAP h, Bitmap& bm, const raster::PixelRect& r, std::uint32_t pixel);

// Records the blit raster::blit(dst, r, src, dx, dy, rop, colors) into `dst`
// from the distinct bitmap `src`; false (nothing done) when it is not
// recorded. `dst` must be a colour bitmap.
bool defer_blit(HBITMAP h, Bitmap& dst, const raster::PixelRect& r, Bitmap& src, int src_dx, int src_dy,
                std::uint8_t rop, const raster::BlitColors& colors);

// raster::blit from the colour bitmap `src`'s pixels, deferred or not, into
// `dst`, which is neither `src` nor read by its pending blits.
void blit_from(const Surface& dst, const raster::PixelRect& r, const Bitmap& src, int src_dx, int src_dy,
               std::uint8_t rop, const raster::BlitColors& colors);

// The bitmap is being deleted: it leaves the list of deferred bitmaps.
void forget_deferred(HBITMAP h);

}  // namespace vl
