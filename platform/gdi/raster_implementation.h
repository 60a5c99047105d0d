// One set of the raster loops (raster.h), built for one kind of processor.
// Each set is a file of its own that defines one of these; raster.cpp lists
// them, best first, and takes the first this processor runs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "gdi/blit_op.h"
#include "gdi/changed_region.h"
#include "gdi/row_parts.h"
#include "base/pixel_view.h"

// The AVX2 loops are built with the compiler's per-function target,
// which gcc and clang both have on x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#define VL_RASTER_AVX2 1
#else
#define VL_RASTER_AVX2 0
#endif
// Advanced SIMD (NEON) is in every 64-bit ARM processor.
#if defined(__aarch64__)
#define VL_RASTER_NEON 1
#else
#define VL_RASTER_NEON 0
#endif

namespace vl::raster {

// The primitives of raster.h, for arguments the entry points have checked.
struct Implementation {
    std::string_view name;
    bool (*runs_here)();
    void (*blit)(const PixelView& dst, const PixelView& src, const BlitOp& op);
    void (*blit_no_source)(const PixelView& dst, const Rect& r, std::uint8_t rop, std::uint32_t pattern);
    void (*solid_fill)(const PixelView& dst, const Rect& r, std::uint32_t pixel);
    void (*copy_changed)(const PixelView& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed);
};

// 128-bit vectors of the compiler's own, which every processor the program
// is built for runs (raster_vector128.cpp).
extern const Implementation kVector128;
#if VL_RASTER_AVX2
// 256-bit AVX2 ones, for x86-64 processors that have them (raster_avx2.cpp).
extern const Implementation kAvx2;
#endif
#if VL_RASTER_NEON
// The 128-bit ones with a compare-and-store of NEON's own, for 64-bit ARM
// (raster_neon.cpp).
extern const Implementation kNeon;
#endif

}  // namespace vl::raster
