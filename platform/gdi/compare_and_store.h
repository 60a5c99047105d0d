// Compare and store: a row's pixels are written only where they differ from
// what the destination holds, and the runs written are noted as changed.
// Written once over a vector type V; a set of loops may have its own.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "gdi/changed_region.h"
#include "gdi/raster_vectors.h"
#include "gdi/row_parts.h"
#include "base/pixel_view.h"

namespace vl::raster {

// The runs of one row, noted as changed pixels turn up from left to right:
// fewer than kRunGap pixels that are the same do not end a run.
struct RowRuns {
    ChangedRegion& changed;
    int y;
    int start = -1;
    int last = -1;

    [[gnu::always_inline]] void mark(int first, int end)
    {
        if (start >= 0 && first - last > kRunGap) {
            changed.add_run(y, start, last + 1);
            start = -1;
        }
        if (start < 0)
            start = first;
        last = end;
    }
    void end()
    {
        if (start >= 0)
            changed.add_run(y, start, last + 1);
    }
};

// The lanes of a vector ORed together, in registers.
[[gnu::always_inline]] inline std::uint32_t or_lanes(V4 v)
{
    v |= __builtin_shufflevector(v, v, 2, 3, 0, 1);
    v |= __builtin_shufflevector(v, v, 1, 0, 3, 2);
    return v[0];
}

template <class V, int... K>
[[gnu::always_inline]] inline V lane_bits(std::integer_sequence<int, K...>)
{
    return V{(1u << K)...};
}

// Bit k set where lane k of the two vectors of pixels differs.
template <class V>
[[gnu::always_inline]] inline unsigned differing_lanes(const std::uint32_t* a, const std::uint32_t* b)
{
    const V x = load<V>(a) ^ load<V>(b);
    if (or_lanes(x) == 0)
        return 0;
    return or_lanes(V((x != 0) & lane_bits<V>(std::make_integer_sequence<int, kLanes<V>>{})));
}

// Part of a row: the n pixels of `s` that differ from `d` are written into
// it, a vector at a time, and marked as columns from x0 on.
template <class V>
[[gnu::always_inline]] inline void copy_changed_part(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                                     int n, int x0, RowRuns& runs)
{
    constexpr int N = kLanes<V>;
    int i = 0;
    for (; i + N <= n; i += N) {
        const unsigned m = differing_lanes<V>(d + i, s + i);
        if (m == 0)
            continue;
        store<V>(d + i, load<V>(s + i));
        runs.mark(x0 + i + __builtin_ctz(m), x0 + i + 31 - __builtin_clz(m));
    }
    for (; i < n; ++i) {
        if (d[i] != s[i]) {
            d[i] = s[i];
            runs.mark(x0 + i, x0 + i);
        }
    }
}

template <class V>
[[gnu::always_inline]] inline void copy_changed_with(const PixelView& dst, int y, int rows,
                                                     std::span<const RowPart> parts, ChangedRegion& changed)
{
    for (int row = 0; row < rows; ++row) {
        RowRuns runs{changed, y + row};
        std::uint32_t* d = dst.row32(y + row).data();
        for (const RowPart& p : parts)
            copy_changed_part<V>(d + p.x, p.row(row), p.width, p.x, runs);
        runs.end();
    }
}

}  // namespace vl::raster
