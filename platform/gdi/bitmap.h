// A bitmap: its stored pixels and, for a colour bitmap, the drawing into it
// that waits (deferred_drawing.h says when drawing waits and settles it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gdi/blit_op.h"
#include "base/pixel_view.h"
#include "vl/win32.h"

namespace vl {

// Bytes in one row of a bitmap of this width (rows padded to 4 bytes); 0 for
// a width the platform refuses.
std::size_t row_stride(int width, PixelFormat format);

// What a colour bitmap's rows are of one colour: the colour of each row
// whose pixels all hold one, and the runs [first, end) of at least
// kLeastColourRows rows of one colour, which drawing from it is cut at.
struct RowColours {
    static constexpr int kLeastColourRows = 8;  // fewer cut the drawing into more parts than they save
    std::vector<std::optional<std::uint32_t>> colour;
    std::vector<std::pair<int, int>> runs;
};

// A blit into the bitmap, recorded: what raster::blit takes, with the
// colours as they were and the stored pixels of another bitmap, settled
// when it was recorded, as its source.
struct PendingBlit {
    raster::BlitOp op;
    PixelView source;
    // What the source's rows are of one colour, for a colour source: it
    // cannot change while the blit waits.
    const RowColours* source_rows = nullptr;
};

// The blits recorded into one bitmap, in order; a fixed number, so recording
// one never allocates.
class PendingBlits {
public:
    static constexpr std::size_t kCapacity = 16;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    void clear() { count_ = 0; }
    void push_back(const PendingBlit& p) { items_[count_++] = p; }
    const PendingBlit* begin() const { return items_.data(); }
    const PendingBlit* end() const { return items_.data() + count_; }

private:
    std::array<PendingBlit, kCapacity> items_{};
    std::size_t count_ = 0;
};

// What a colour bitmap keeps while drawing into it waits: its pixels are one
// colour everywhere, or its stored pixels, with recorded blits done over them
// in order.
struct DeferredState {
    std::optional<std::uint32_t> uniform;  // every pixel this, under the pending blits
    PendingBlits pending;

    // Whether the stored pixels are not (yet) the bitmap's pixels.
    bool waits() const { return uniform.has_value() || !pending.empty(); }
};

// A bitmap. Drawing into a colour bitmap may wait, so its stored pixels are
// not its pixels until deferred_drawing.h settles it. They and what waits
// over them are changed only there, and read as they are only by the
// compositor, which works out what waits without settling it.
class Bitmap {
public:
    // A bitmap over `storage` (height * stride bytes, unwritten): colour
    // bitmaps start as the note that they are black, mono ones are zeroed.
    Bitmap(int width, int height, PixelFormat format, std::ptrdiff_t stride, std::unique_ptr<std::byte[]> storage,
           bool stock);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool stock() const { return stock_; }

    // What waits over the stored pixels, and the stored pixels themselves.
    const DeferredState& waiting() const { return deferred_; }
    PixelView stored() const { return PixelView{storage_.get(), width_, height_, stride_, format_}; }

    HDC selected_into = nullptr;  // the one DC holding it, if any

private:
    friend struct DeferredAccess;  // deferred_drawing.cpp, the one writer of what waits

    // Of a colour bitmap whose drawing does not wait, which rows are one
    // colour: worked out from the stored pixels when first asked, and again
    // after they change.
    const RowColours& row_colours();
    void forget_row_colours() { row_colours_known_ = false; }

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb32;
    std::ptrdiff_t stride_ = 0;
    std::unique_ptr<std::byte[]> storage_;
    bool stock_ = false;  // the shared default bitmap: never deleted
    DeferredState deferred_;
    // Apart from the bitmap, so that blits recorded from it can keep a
    // pointer while the handle table moves its bitmaps.
    std::unique_ptr<RowColours> row_colours_;
    bool row_colours_known_ = false;
};

// A new bitmap, all black (in Mono1 all 0 bits); none for a width or height
// below 1 or a size the platform refuses to allocate.
std::optional<Bitmap> make_bitmap(int width, int height, PixelFormat format, bool stock);

}  // namespace vl
