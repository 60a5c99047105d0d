// What a colour bitmap keeps while drawing into it waits (deferred_drawing.h
// says when it waits and how it is worked out): its pixels are one colour
// everywhere, or its stored pixels, with recorded blits done over them in
// order. Only deferred_drawing.cpp reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gdi/raster.h"
#include "gdi/surface.h"

namespace vl {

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
    Surface source;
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

struct DeferredState {
    std::optional<std::uint32_t> uniform;  // every pixel this, under the pending blits
    PendingBlits pending;

    // Whether the stored pixels are not (yet) the bitmap's pixels.
    bool waits() const { return uniform.has_value() || !pending.empty(); }
};

}  // namespace vl
