// What a colour bitmap keeps while drawing into it waits (deferred_drawing.h
// says when it waits and how it is worked out): its pixels are one colour
// everywhere, or its stored pixels, with recorded blits done over them in
// order. Only deferred_drawing.cpp reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gdi/raster.h"
#include "gdi/surface.h"

namespace vl {

// A blit into the bitmap, recorded: what raster::blit takes, with the
// colours as they were and the stored pixels of another bitmap, settled
// when it was recorded, as its source.
struct PendingBlit {
    raster::BlitOp op;
    Surface source;
    // The source's colour of each row that is all one colour (RowColours),
    // for a colour source: it cannot change while the blit waits.
    const std::vector<std::optional<std::uint32_t>>* source_rows = nullptr;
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
