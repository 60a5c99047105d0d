// Drawing into a colour memory bitmap is recorded rather than done: a fill
// of the whole bitmap becomes its one colour, a blit from another bitmap
// joins its list of pending blits (bitmap.h). The pixels are worked out only
// when something needs them: settle() and settle_for_writing() work them
// out, and they are the only way to the stored pixels. A blit *from* such a
// bitmap works them out a band of rows at a time on the way to its
// destination, so a frame composed in a back buffer and copied to a window
// is written once, into the window, and the clear that follows the copy
// writes nothing.
//
// The rule that keeps this exact: a pending blit reads the stored pixels of
// its source, settled when the blit was recorded, so before a bitmap's
// stored pixels change or go away every bitmap with a pending blit from them
// is settled first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gdi/bitmap.h"
#include "gdi/raster.h"

namespace vl {

// Works out what waits in the bitmap, then its pixels, to read.
Surface settle(Bitmap& bm);
// The same, to write in place: blits recorded elsewhere from them are done
// first, so they still read what they read when recorded.
Surface settle_for_writing(Bitmap& bm);
// Of a colour bitmap, settled, which rows are one colour (bitmap.h); none
// of a mono bitmap.
const RowColours& row_colours(Bitmap& bm);

// Records a fill of `r` with `pixel` into the bitmap `h`; false (nothing
// done) unless `r` is the whole bitmap.
bool defer_fill(HBITMAP h, Bitmap& bm, const raster::PixelRect& r, std::uint32_t pixel);

// Records `op` into the colour bitmap `h` from the distinct bitmap `src`;
// false (nothing done) when it is not recorded.
bool defer_blit(HBITMAP h, Bitmap& dst, Bitmap& src, const raster::BlitOp& op);

// Does `op` into `dst` from the colour bitmap `src`'s pixels, worked out on
// the way when its drawing waits. `dst` is neither `src`'s pixels nor read by
// its pending blits (it was readied for writing first).
void blit_from(const Surface& dst, const Bitmap& src, const raster::BlitOp& op);

// What the pixels of the colour bitmap `src` in `r` are where that follows
// from what was drawn into it without working them out: one colour, or
// pixels stored elsewhere (or its own stored pixels) as they are, read from
// (x, y) of `from` on.
struct KnownPixels {
    std::optional<std::uint32_t> color;
    Surface from;
    int x = 0;
    int y = 0;
};
std::optional<KnownPixels> known_pixels(const Bitmap& src, const raster::PixelRect& r);

// Adds to `xs` and `ys` the columns and rows at which drawing recorded into
// `src` starts or ends, and the rows at which a long run of rows of one
// colour in a recorded blit's source begins or ends: in a part that none of
// them cuts, each recorded drawing covers all of it or none.
void recorded_edges(const Bitmap& src, std::vector<int>& xs, std::vector<int>& ys);

// The bitmap `h` is about to be deleted: blits recorded from its pixels are
// done, and it leaves the list of bitmaps whose drawing waits.
void forget_deferred(HBITMAP h, const Bitmap& bm);

}  // namespace vl
