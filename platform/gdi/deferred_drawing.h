// Drawing into a colour memory bitmap is recorded rather than done: a fill
// of the whole bitmap becomes its one colour, a blit from another bitmap
// joins its list of pending blits (bitmap.h). The pixels are worked out only
// when something needs them: settle() and settle_for_writing() work them
// out, and they are the only way to the bitmap's pixels. A blit *from* such
// a bitmap works them out a band of rows at a time on the way to its
// destination (compositor.h), so a frame composed in a back buffer and
// copied to a window is written once, into the window, and the clear that
// follows the copy writes nothing.
//
// While nobody can see a window, a copy from a colour bitmap into it waits
// in the same way: what the bitmap's pixels were then is kept with the copy,
// and the copy is done into the window when it shows again, or when anything
// else draws into it or reads it.
//
// The rule that keeps this exact: a pending blit reads the stored pixels of
// its source, settled when the blit was recorded, so before a bitmap's
// stored pixels change or go away every bitmap or window with a pending blit
// or copy from them is settled first.
#pragma once

#include <cstdint>

#include "gdi/bitmap.h"
#include "gdi/blit_op.h"
#include "gdi/window_surface.h"

namespace vl {

// Works out what waits in the bitmap, then its pixels, to read.
PixelView settle(Bitmap& bm);
// The same, to write in place: blits recorded elsewhere from them are done
// first, so they still read what they read when recorded.
PixelView settle_for_writing(Bitmap& bm);
// Of a colour bitmap, settled, which rows are one colour (bitmap.h); none
// of a mono bitmap.
const RowColours& row_colours(Bitmap& bm);

// Records a fill of `r` with `pixel` into the bitmap `h`; false (nothing
// done) unless `r` is the whole bitmap.
bool defer_fill(HBITMAP h, Bitmap& bm, const Rect& r, std::uint32_t pixel);

// Records `op` into the colour bitmap `h` from the distinct bitmap `src`;
// false (nothing done) when it is not recorded.
bool defer_blit(HBITMAP h, Bitmap& dst, Bitmap& src, const raster::BlitOp& op);

// The bitmap `h` is about to be deleted: blits recorded from its pixels are
// done, and it leaves the list of bitmaps whose drawing waits.
void forget_deferred(HBITMAP h, const Bitmap& bm);

// Whether anyone can see the window's surface; when someone can again, the
// copy that waits in it is done.
void set_seen(WindowSurface& window, bool seen);

// Records `op`, a plain copy from the colour bitmap `src` into the window's
// surface, while nobody sees it; false (nothing done) when it is not
// recorded.
bool defer_window_copy(WindowSurface& window, const Bitmap& src, const raster::BlitOp& op);

// Does the copy that waits in the window's surface, into it (its changes
// noted as drawing at once would have).
void settle(WindowSurface& window);

}  // namespace vl
