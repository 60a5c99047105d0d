// The SDL back end's whole-pixel scaling: the factor from what the desktop
// says, and rows of pixels made into blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "whole_scale.h"

namespace vl::sdl {
namespace {

struct FactorCase {
    const char* name;
    double scale;
    int factor;
};

class WholeFactor : public testing::TestWithParam<FactorCase> {};

TEST_P(WholeFactor, IsTheLargestWholeNumberNotAboveTheScale)
{
    EXPECT_EQ(whole_factor(GetParam().scale), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    , WholeFactor,
    testing::Values(FactorCase{"One", 1.0, 1}, FactorCase{"BelowTwo", 1.99, 1}, FactorCase{"Two", 2.0, 2},
                    FactorCase{"TwoAndAHalf", 2.5, 2}, FactorCase{"Three", 3.0, 3},
                    FactorCase{"BelowOne", 0.75, 1}, FactorCase{"Negative", -2.0, 1},
                    FactorCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 1},
                    FactorCase{"Huge", 1e9, kMaxFactor},
                    FactorCase{"Infinite", std::numeric_limits<double>::infinity(), kMaxFactor}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResourcesCase {
    const char* name;
    const char* resources;
    std::optional<double> scale;
};

class XftScale : public testing::TestWithParam<ResourcesCase> {};

TEST_P(XftScale, ReadsXftDpiAgainst96)
{
    EXPECT_EQ(xft_scale(GetParam().resources), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    , XftScale,
    testing::Values(ResourcesCase{"AsXrdbWritesIt", "Xft.dpi:\t192\n", 2.0},
                    ResourcesCase{"AmongOthers", "Xcursor.size:\t48\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
                    ResourcesCase{"WithoutLastNewline", "Xft.dpi:\t96", 1.0},
                    ResourcesCase{"Spaces", "  Xft.dpi :  288 \r\n", 3.0},
                    ResourcesCase{"Fractional", "Xft.dpi:\t120.5\n", 120.5 / 96},
                    ResourcesCase{"LastOneCounts", "Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},
                    ResourcesCase{"NoneSet", "Xft.antialias:\t1\n", std::nullopt},
                    ResourcesCase{"Empty", "", std::nullopt},
                    ResourcesCase{"OtherNameEndingSo", "MyXft.dpi:\t192\n", std::nullopt},
                    ResourcesCase{"NotANumber", "Xft.dpi:\tlarge\n", std::nullopt},
                    ResourcesCase{"TrailingWords", "Xft.dpi:\t192 dots\n", std::nullopt},
                    ResourcesCase{"Zero", "Xft.dpi:\t0\n", std::nullopt},
                    ResourcesCase{"Negative", "Xft.dpi:\t-96\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct GdkCase {
    const char* name;
    const char* value;  // null: unset
    std::optional<int> factor;
};

class GdkScale : public testing::TestWithParam<GdkCase> {};

TEST_P(GdkScale, TakesOnlyAPositiveWholeNumber)
{
    EXPECT_EQ(gdk_scale(GetParam().value), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(, GdkScale,
                         testing::Values(GdkCase{"Two", "2", 2}, GdkCase{"One", "1", 1},
                                         GdkCase{"Unset", nullptr, std::nullopt}, GdkCase{"Empty", "", std::nullopt},
                                         GdkCase{"Zero", "0", std::nullopt}, GdkCase{"Negative", "-2", std::nullopt},
                                         GdkCase{"Fraction", "1.5", std::nullopt},
                                         GdkCase{"Words", "2x", std::nullopt}, GdkCase{"Huge", "64", kMaxFactor}),
                         [](const auto& info) { return std::string(info.param.name); });

class EnlargeRow : public testing::TestWithParam<int> {};

TEST_P(EnlargeRow, RepeatsEachPixelFactorTimesAndWritesNoMore)
{
    const int k = GetParam();
    const std::vector<std::uint32_t> from{0x00112233, 0xFFFFFFFF, 0x00000000, 0x00ABCDEF, 0x00FF0000};
    const int n = static_cast<int>(from.size());
    constexpr std::uint32_t kUntouched = 0x5A5A5A5A;
    std::vector<std::uint32_t> to(static_cast<std::size_t>(n * k + 1), kUntouched);
    enlarge_row(from.data(), n, k, to.data());
    for (int x = 0; x < n * k; ++x)
        EXPECT_EQ(to[x], from[x / k]) << "at " << x;
    EXPECT_EQ(to[n * k], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(, EnlargeRow, testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Factor" + std::to_string(info.param); });

}  // namespace
}  // namespace vl::sdl
