// The rows a compared copy writes (compare_and_store.h), each made of parts
// read from pixels of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl::raster {

// Gaps of fewer unchanged pixels than this between changed ones in a row
// are written over (with what they hold) rather than ending a run.
inline constexpr int kRunGap = 64;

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

}  // namespace vl::raster
