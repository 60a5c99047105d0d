// The raster loops for 64-bit ARM: the shared loops on 128-bit vectors, which
// the compiler builds with Advanced SIMD (NEON) on this processor, and a
// compare-and-store of its own that tests 32 pixels at a step with NEON's
// across-lanes instructions, as the AVX2 one does.
#include "gdi/compare_and_store.h"
#include "gdi/raster_implementation.h"
#include "gdi/rop_loops.h"

#if VL_RASTER_NEON
#include <arm_neon.h>

#include <array>

namespace vl::raster {
namespace {

// Advanced SIMD is part of every arm64 processor, and of the ABI the
// program is built for.
bool always()
{
    return true;
}

void blit_neon(const PixelView& dst, const PixelView& src, const BlitOp& op)
{
    blit_with<V4>(dst, src, op);
}

void blit_no_source_neon(const PixelView& dst, const Rect& r, std::uint8_t rop, std::uint32_t pattern)
{
    blit_no_source_with<V4>(dst, r, rop, pattern);
}

void solid_fill_neon(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    solid_fill_with<V4>(dst, r, pixel);
}

// Bit k of pixel k of a group of 32: each vector of four keeps its lanes'
// bits where they differ, and the bits, all distinct, add up to the mask.
constexpr std::array<std::uint32_t, 32> kPixelBits = [] {
    std::array<std::uint32_t, 32> bits{};
    for (int k = 0; k < 32; ++k)
        bits[std::size_t(k)] = 1u << k;
    return bits;
}();

// Bit k set where pixel k of the 32 at `d` and `s` differs; when any does,
// the 32 of `s` are stored over those of `d`.
[[gnu::always_inline]] inline unsigned copy_32_if_changed_neon(std::uint32_t* d, const std::uint32_t* s)
{
    uint32x4_t v[8], w[8];
    for (int k = 0; k < 8; ++k) {
        v[k] = vld1q_u32(s + 4 * k);
        w[k] = vld1q_u32(d + 4 * k);
    }
    const uint32x4_t any = vorrq_u32(vorrq_u32(vorrq_u32(veorq_u32(v[0], w[0]), veorq_u32(v[1], w[1])),
                                               vorrq_u32(veorq_u32(v[2], w[2]), veorq_u32(v[3], w[3]))),
                                     vorrq_u32(vorrq_u32(veorq_u32(v[4], w[4]), veorq_u32(v[5], w[5])),
                                               vorrq_u32(veorq_u32(v[6], w[6]), veorq_u32(v[7], w[7]))));
    if (vmaxvq_u32(any) == 0)
        return 0;
    uint32x4_t bits = vdupq_n_u32(0);
    for (int k = 0; k < 8; ++k) {
        vst1q_u32(d + 4 * k, v[k]);
        bits = vorrq_u32(bits, vbicq_u32(vld1q_u32(kPixelBits.data() + 4 * k), vceqq_u32(v[k], w[k])));
    }
    return vaddvq_u32(bits);
}

// The same for 4 pixels.
[[gnu::always_inline]] inline unsigned copy_4_if_changed_neon(std::uint32_t* d, const std::uint32_t* s)
{
    const uint32x4_t v = vld1q_u32(s);
    const uint32x4_t w = vld1q_u32(d);
    const uint32x4_t differ = vmvnq_u32(vceqq_u32(v, w));
    if (vmaxvq_u32(differ) == 0)
        return 0;
    vst1q_u32(d, v);
    return vaddvq_u32(vandq_u32(differ, vld1q_u32(kPixelBits.data())));
}

// copy_changed_part with 32 pixels a step: one test and one branch for 32
// that are the same, which is most of a frame; 32 with any change are
// copied whole, as a run takes in the few the same between its changes.
void copy_changed_neon(const PixelView& dst, int y, int rows, std::span<const RowPart> parts, ChangedRegion& changed)
{
    for (int row = 0; row < rows; ++row) {
        RowRuns runs{changed, y + row};
        std::uint32_t* const line = dst.row32(y + row).data();
        for (const RowPart& p : parts) {
            std::uint32_t* __restrict d = line + p.x;
            const std::uint32_t* __restrict s = p.row(row);
            const int n = p.width;
            int i = 0;
            for (; i + 32 <= n; i += 32) {
                const unsigned m = copy_32_if_changed_neon(d + i, s + i);
                if (m != 0)
                    runs.mark(p.x + i + __builtin_ctz(m), p.x + i + 31 - __builtin_clz(m));
            }
            for (; i + 4 <= n; i += 4) {
                const unsigned m = copy_4_if_changed_neon(d + i, s + i);
                if (m != 0)
                    runs.mark(p.x + i + __builtin_ctz(m), p.x + i + 31 - __builtin_clz(m));
            }
            for (; i < n; ++i) {
                if (d[i] != s[i]) {
                    d[i] = s[i];
                    runs.mark(p.x + i, p.x + i);
                }
            }
        }
        runs.end();
    }
}

}  // namespace

const Implementation kNeon{"neon", always, blit_neon, blit_no_source_neon, solid_fill_neon, copy_changed_neon};

}  // namespace vl::raster
#endif
