// The raster loops on 128-bit vectors of the compiler's own: SSE2 on every
// x86-64, the 128-bit registers of other processors, plain words where
// there are none.
#include "gdi/compare_and_store.h"
#include "gdi/raster_implementation.h"
#include "gdi/rop_loops.h"

namespace vl::raster {
namespace {

bool always()
{
    return true;
}

void blit_128(const PixelView& dst, const PixelView& src, const BlitOp& op)
{
    blit_with<V4>(dst, src, op);
}

void blit_no_source_128(const PixelView& dst, const Rect& r, std::uint8_t rop, std::uint32_t pattern)
{
    blit_no_source_with<V4>(dst, r, rop, pattern);
}

void solid_fill_128(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    solid_fill_with<V4>(dst, r, pixel);
}

void copy_changed_128(const PixelView& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed)
{
    copy_changed_with<V4>(dst, y, rows, parts, changed);
}

}  // namespace

const Implementation kVector128{"vector128", always, blit_128, blit_no_source_128, solid_fill_128, copy_changed_128};

}  // namespace vl::raster
