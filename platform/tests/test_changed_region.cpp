// Writing only what differs: after raster::copy_changed the destination holds
// the source, and the rectangles noted hold every pixel that differed, in few
// rectangles, whatever the row's length (whole vectors, a part of one, and
// single pixels at the end), on every set of raster loops the processor runs,
// each noting the same rectangles as the portable loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blit_fixture.h"
#include "gdi/changed_region.h"
#include "gdi/raster.h"

namespace {

struct Case {
    const char* name;
    int width;
    int height;
    // Pixel (x, y) of the source differs where this says so.
    bool (*differs)(int x, int y);
};

const Case kCases[] = {
    {"Nothing", 100, 20, [](int, int) { return false; }},
    {"Everything", 77, 9, [](int, int) { return true; }},
    {"LastPixelOfEachRow", 45, 7, [](int x, int) { return x == 44; }},
    {"FirstPixelOfEachVector", 96, 5, [](int x, int) { return x % 8 == 0; }},
    {"TwoSpotsFarApart", 300, 40, [](int x, int y) { return (x == 3 && y == 4) || (x == 290 && y == 35); }},
    {"ADiagonal", 200, 200, [](int x, int y) { return x == y; }},
    {"Scattered", 333, 61, [](int x, int y) { return (x * 7 + y * 13) % 29 == 0; }},
};

class CopyChangedTest : public ::testing::TestWithParam<Case> {};

struct Copied {
    std::vector<std::uint32_t> before;  // the destination before the copy
    std::vector<std::uint32_t> src;
    std::vector<std::uint32_t> dst;  // the destination after it
    std::vector<std::array<LONG, 4>> rects;
};

// The case's copy, on the set of raster loops in use.
Copied copy_case(const Case& c)
{
    Copied out;
    out.dst.resize(std::size_t(c.width) * c.height);
    out.src.resize(out.dst.size());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const std::size_t i = std::size_t(y) * c.width + x;
            out.dst[i] = 0x00102030u + static_cast<std::uint32_t>(x);
            out.src[i] = c.differs(x, y) ? ~out.dst[i] : out.dst[i];
        }
    out.before = out.dst;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(c.width) * 4;
    const vl::PixelView d{reinterpret_cast<std::byte*>(out.dst.data()), c.width, c.height, stride};
    vl::ChangedRegion changed;
    const vl::raster::RowPart part{0, c.width, out.src.data(), stride};
    vl::raster::copy_changed(d, 0, c.height, std::span(&part, 1), changed);
    changed.end_runs();
    for (const RECT& r : changed.rects())
        out.rects.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

TEST_P(CopyChangedTest, WritesTheSourceAndNamesEveryPixelThatDiffered)
{
    const Case& c = GetParam();
    blit_test::for_each_implementation([&] {
        const Copied copied = copy_case(c);
        EXPECT_EQ(copied.dst, copied.src);
        EXPECT_LE(copied.rects.size(), vl::ChangedRegion::kMaxRects);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = std::size_t(y) * c.width + x;
                if (copied.before[i] == copied.src[i])
                    continue;
                bool named = false;
                for (const auto& [left, top, right, bottom] : copied.rects)
                    named = named || (x >= left && x < right && y >= top && y < bottom);
                ASSERT_TRUE(named) << "pixel (" << x << ", " << y << ") changed and was not named";
            }
        if (copied.before == copied.src) {
            EXPECT_TRUE(copied.rects.empty()) << "nothing differed, yet something was named";
        }
    });
}

// A set that tests many pixels at a step notes, from the first pixel that
// differs to the last, the same runs as the portable loops, four at a step.
TEST_P(CopyChangedTest, EverySetNotesTheRunsThePortableLoopsNote)
{
    std::vector<std::vector<std::array<LONG, 4>>> noted;
    blit_test::for_each_implementation([&] { noted.push_back(copy_case(GetParam()).rects); });
    const std::vector<std::string_view> names = vl::raster::implementations();
    const auto portable = std::find(names.begin(), names.end(), "vector128");
    ASSERT_NE(portable, names.end());
    ASSERT_EQ(noted.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(noted[i], noted[std::size_t(portable - names.begin())]) << names[i] << " loops";
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyChangedTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Two spots far apart stay two small rectangles, not their bound.
TEST(ChangedRegionTest, SpotsFarApartAreNamedApart)
{
    vl::ChangedRegion changed;
    changed.add_run(4, 3, 4);
    changed.add_run(35, 290, 291);
    changed.end_runs();
    ASSERT_EQ(changed.rects().size(), 2u);
    EXPECT_EQ(changed.rects()[0].right - changed.rects()[0].left, 1);
    EXPECT_EQ(changed.rects()[1].bottom - changed.rects()[1].top, 1);
}

}  // namespace
