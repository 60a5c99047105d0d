// What the blit tests share: bitmaps made from pixel lists or '0'/'1' rows,
// the bit-by-bit definition of a raster operation, a pair of memory DCs, and
// running a check with each width of the vector loops.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "gdi/objects.h"
#include "gdi/raster.h"
#include "vl/diagnostics.h"
#include "vl/win32.h"

namespace blit_test {

namespace diag = vl::diagnostics;
using Pixels = std::vector<std::uint32_t>;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

inline HBITMAP make32(int w, int h, const Pixels& px)
{
    const HBITMAP hbm = vl::create_bitmap(w, h, vl::PixelFormat::Xrgb32);
    const vl::PixelView s = *vl::bitmap_surface(hbm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row32(y)[static_cast<std::size_t>(x)] = px[static_cast<std::size_t>(y * w + x)];
    return hbm;
}

inline HBITMAP make32(int w, int h, std::uint32_t fill)
{
    return make32(w, h, Pixels(static_cast<std::size_t>(w * h), fill));
}

// Rows of '0' and '1', leftmost pixel first.
inline HBITMAP make_mono(const std::vector<std::string>& rows)
{
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    const HBITMAP hbm = vl::create_bitmap(w, h, vl::PixelFormat::Mono1);
    const vl::PixelView s = *vl::bitmap_surface(hbm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '1')
                s.row(y)[static_cast<std::size_t>(x / 8)] |= static_cast<std::byte>(0x80 >> (x % 8));
    return hbm;
}

// The definition of a ternary raster operation, one bit at a time.
inline std::uint32_t reference_rop(std::uint8_t index, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const unsigned pb = (p >> bit) & 1, sb = (s >> bit) & 1, db = (d >> bit) & 1;
        out |= static_cast<std::uint32_t>((index >> (4 * pb + 2 * sb + db)) & 1) << bit;
    }
    return out;
}

// A destination and a source memory DC, each holding its own bitmap, given
// back and deleted at the end.
struct Pair {
    HDC hdcDst = CreateCompatibleDC(nullptr);
    HDC hdcSrc = CreateCompatibleDC(nullptr);
    HBITMAP hbmDst = nullptr;
    HBITMAP hbmSrc = nullptr;

    Pair(HBITMAP dst, HBITMAP src) : hbmDst(dst), hbmSrc(src)
    {
        SelectObject(hdcDst, hbmDst);
        if (hbmSrc != nullptr)
            SelectObject(hdcSrc, hbmSrc);
    }
    ~Pair()
    {
        DeleteDC(hdcDst);
        DeleteDC(hdcSrc);
        DeleteObject(hbmDst);
        DeleteObject(hbmSrc);
    }
};

// Runs `body` on every set of raster loops this processor runs (the one
// taken at start first), so that a wide machine checks the loops narrower
// ones run too; the one taken at start is in use again afterwards.
template <class F>
inline void for_each_implementation(F body)
{
    const std::vector<std::string_view> names = vl::raster::implementations();
    for (const std::string_view name : names) {
        SCOPED_TRACE(std::string(name) + " loops");
        ASSERT_TRUE(vl::raster::use_implementation(name));
        body();
    }
    vl::raster::use_implementation(names.front());
}

inline DWORD rop_code(std::uint8_t index)
{
    return static_cast<DWORD>(index) << 16;  // the low word does not change the operation
}

}  // namespace blit_test
