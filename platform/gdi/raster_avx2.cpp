// The raster loops built for AVX2, taken where the processor has it: the
// shared loops on 256-bit vectors, and a compare-and-store of its own that
// tests 32 pixels at a step.
#include "gdi/compare_and_store.h"
#include "gdi/raster_implementation.h"
#include "gdi/rop_loops.h"

#if VL_RASTER_AVX2
#include <immintrin.h>

namespace vl::raster {
namespace {

bool has_avx2()
{
    return __builtin_cpu_supports("avx2");
}

[[gnu::target("avx2")]] void blit_avx2(const PixelView& dst, const PixelView& src, const BlitOp& op)
{
    blit_with<V8>(dst, src, op);
}

[[gnu::target("avx2")]] void blit_no_source_avx2(const PixelView& dst, const Rect& r, std::uint8_t rop,
                                                 std::uint32_t pattern)
{
    blit_no_source_with<V8>(dst, r, rop, pattern);
}

[[gnu::target("avx2")]] void solid_fill_avx2(const PixelView& dst, const Rect& r, std::uint32_t pixel)
{
    solid_fill_with<V8>(dst, r, pixel);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i at(const std::uint32_t* p, int k)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * k));
}

[[gnu::target("avx2"), gnu::always_inline]] inline void put(std::uint32_t* p, int k, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8 * k), v);
}

// Bit k set where lane k of the two is the same.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned same(__m256i a, __m256i b)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b))));
}

// Bit k set where pixel k of the 32 at `d` and `s` differs; when any does,
// the 32 of `s` are stored over those of `d`.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned copy_32_if_changed_avx2(std::uint32_t* d,
                                                                                    const std::uint32_t* s)
{
    const __m256i v0 = at(s, 0), v1 = at(s, 1), v2 = at(s, 2), v3 = at(s, 3);
    const __m256i w0 = at(d, 0), w1 = at(d, 1), w2 = at(d, 2), w3 = at(d, 3);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(v0, w0), _mm256_xor_si256(v1, w1)),
                                        _mm256_or_si256(_mm256_xor_si256(v2, w2), _mm256_xor_si256(v3, w3)));
    if (_mm256_testz_si256(any, any))
        return 0;
    put(d, 0, v0);
    put(d, 1, v1);
    put(d, 2, v2);
    put(d, 3, v3);
    return ~(same(v0, w0) | same(v1, w1) << 8 | same(v2, w2) << 16 | same(v3, w3) << 24);
}

// The same for 8 pixels.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned copy_8_if_changed_avx2(std::uint32_t* d,
                                                                                   const std::uint32_t* s)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const unsigned same = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, w))));
    if (same == 0xFFu)
        return 0;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    return ~same & 0xFFu;
}

// copy_changed_part with 32 pixels a step: one test and one branch for 32
// that are the same, which is most of a frame; 32 with any change are
// copied whole, as a run takes in the few the same between its changes.
[[gnu::target("avx2")]] void copy_changed_avx2(const PixelView& dst, int y, int rows, std::span<const RowPart> parts,
                                               ChangedRegion& changed)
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
                const unsigned m = copy_32_if_changed_avx2(d + i, s + i);
                if (m != 0)
                    runs.mark(p.x + i + __builtin_ctz(m), p.x + i + 31 - __builtin_clz(m));
            }
            for (; i + 8 <= n; i += 8) {
                const unsigned m = copy_8_if_changed_avx2(d + i, s + i);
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

const Implementation kAvx2{"avx2", has_avx2, blit_avx2, blit_no_source_avx2, solid_fill_avx2, copy_changed_avx2};

}  // namespace vl::raster
#endif
