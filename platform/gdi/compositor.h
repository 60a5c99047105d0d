// What one drawing call makes of a rectangle of its destination, composed a
// band of rows at a time without settling what waits in its source: a band
// small enough for the first-level cache is handed back as parts of its
// rows, each one colour, rows of a stored surface as they are, or rows worked
// out into the band. Where its source is a colour bitmap whose drawing waits,
// a copy is cut where what was recorded into it begins and ends, and where a
// long run of rows of one colour in a recorded blit's source does, so that
// parts where that is one colour or a plain copy of another bitmap are
// handed back as they are and only the rest is worked out.
//
// Drawing into a window is then a loop of "compose the band, then compare
// and store" (drawing_target.cpp); drawing from such a bitmap into other
// pixels works it out on the way (blit_from), and settling it works it out
// into its own stored pixels (work_out), so what waits is worked out here
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gdi/bitmap.h"
#include "gdi/blit_op.h"
#include "gdi/row_parts.h"
#include "base/pixel_view.h"

namespace vl {

// A band of worked-out rows (32 KB) stays in the first-level cache while
// it is worked out and compared with what the destination holds.
inline constexpr std::size_t kBandPixels = 8 * 1024;

// Columns [rows.x, rows.x + rows.width) of a band's rows.
struct BandPart {
    raster::RowPart rows;
    // Every pixel this colour (`rows` reads one row of it for every row).
    std::optional<std::uint32_t> colour;
};

// Rows [y, y + rows) of the destination, made of `parts`, left to right.
struct Band {
    int y = 0;
    int rows = 0;
    std::span<const BandPart> parts;
};

struct KnownPixels;

class Compositor {
public:
    // Parts in one band at most: two cuts for each blit a bitmap can have
    // recorded, and the two ends.
    static constexpr std::size_t kMaxParts = 2 * PendingBlits::kCapacity + 2;

    // D = op over op.to (inside `dest`). The source is a colour bitmap's
    // stored `pixels` with `waiting` over them (drawing that may wait), or,
    // when that is null, `pixels` as they are; it is not `dest`. `dest` is
    // read only where the operation reads the destination.
    static Compositor blit(const PixelView& dest, const DeferredState* waiting, const PixelView& pixels,
                           const raster::BlitOp& op);
    // D = rop(P, D) over `r`, for an operation that reads no source.
    static Compositor paint(const PixelView& dest, const Rect& r, std::uint8_t rop, std::uint32_t pattern);
    // Every pixel of `r` to `pixel`.
    static Compositor fill(const Rect& r, std::uint32_t pixel);

    // The next band, from the top; false after the last. What it hands back
    // lasts until the next call, and one compositor works at a time.
    bool next(Band& band);

private:
    enum class Kind { Blit, Paint, Fill };

    Compositor(Kind kind, const PixelView& dest, const Rect& r);
    void cut();
    void take_strip();
    std::optional<KnownPixels> known(const Rect& part) const;
    void produce(const PixelView& band, const Rect& part) const;

    Kind kind_;
    PixelView dest_;
    Rect r_;
    const DeferredState* waiting_ = nullptr;
    PixelView pixels_;
    raster::BlitOp op_;
    std::uint32_t pixel_ = 0;
    bool copy_ = false;        // a plain copy of a bitmap whose drawing may wait: cut where it was drawn
    bool reads_dest_ = false;  // worked-out parts start from what `dest` holds
    int band_rows_ = 0;
    std::size_t strip_ = 0;  // the strip of rows between two row cuts being composed
    int y_ = 0;              // its next band's top
};

// Writes into `out`, which holds out.width x out.height pixels of a colour
// bitmap from (x0, y0) on, what `waiting` makes of the bitmap's stored pixels
// `stored`: its colour or stored pixels, then what was recorded over them.
// While the band is one colour of all ones or all zeros (white or black) and
// each blit covers all of it, the blit's result follows from its source
// alone, so it is written without a fill before it. `out` may be `stored`
// itself, whole, for a bitmap being settled.
void work_out(const DeferredState& waiting, const PixelView& stored, const PixelView& out, int x0, int y0);

// Does `op` into `dst` from the colour bitmap `src`'s pixels, worked out on
// the way a band at a time when its drawing waits. `dst` is neither `src`'s
// pixels nor read by its pending blits (it was readied for writing first).
void blit_from(const PixelView& dst, const Bitmap& src, const raster::BlitOp& op);
// The same from a colour bitmap's stored pixels with `waiting` over them.
void blit_from(const PixelView& dst, const DeferredState& waiting, const PixelView& stored, const raster::BlitOp& op);

}  // namespace vl
