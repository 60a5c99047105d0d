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

// Checks the scaling helpers one by one with value-parameterized GoogleTest suites: a table of
// rows feeds a fixture class that adds nothing of its own, and the TEST_P body reads its row
// through GetParam. The first half covers how a number or a setting's text becomes a factor, with
// std::nullopt standing for a setting that gives none. The second half covers the pixels: rows
// repeated by a factor, then whole icons made in other sizes and traced back to the source pixel.
// The lambda closing each suite turns a row into the test's name, so those names must be unique
// within a suite and hold only letters, digits and underscores. The tests share no state and can
// run in any order.
struct FactorCase {
    const char* name;
    double scale;
    int factor;
};

class WholeFactor : public testing::TestWithParam<FactorCase> {};

TEST_P(WholeFactor, IsTheLargestWholeNumberNotAboveTheScale)
{
    // The result is rounded down and held between 1 and kMaxFactor: 2.5 gives 2, 0.75 and -2.0
    // give 1, 1e9 gives kMaxFactor. The limits have to be applied before the conversion to int,
    // since converting NaN, infinity or a double too large for int is undefined in C++. NaN also
    // fails every ordered comparison, so its way to 1 depends on how the comparison is written.
    EXPECT_EQ(whole_factor(GetParam().scale), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(, WholeFactor,
                         testing::Values(FactorCase{"One", 1.0, 1}, FactorCase{"BelowTwo", 1.99, 1},
                                         FactorCase{"Two", 2.0, 2}, FactorCase{"TwoAndAHalf", 2.5, 2},
                                         FactorCase{"Three", 3.0, 3}, FactorCase{"BelowOne", 0.75, 1},
                                         FactorCase{"Negative", -2.0, 1},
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
    // Comparing optionals keeps "no usable setting" apart from a setting of 96, which gives 1.0.
    // The doubles are compared exactly, which is why the fractional row is written as the division
    // 120.5 / 96 and not as a rounded decimal.
    EXPECT_EQ(xft_scale(GetParam().resources), GetParam().scale);
}

// Blanks around the name and the value are ignored, a carriage return included: "  Xft.dpi :  288
// \r\n" gives 288 / 96 = 3.0. The name must match as a whole, the value must be a positive number
// with nothing after it, and of two settings the later wins, so 96 followed by 192 gives 2.0.
INSTANTIATE_TEST_SUITE_P(, XftScale,
                         testing::Values(ResourcesCase{"AsXrdbWritesIt", "Xft.dpi:\t192\n", 2.0},
                                         ResourcesCase{"AmongOthers",
                                                       "Xcursor.size:\t48\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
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
    // The whole text has to be a number: "1.5" and "2x" give nothing, where a parser that stops at
    // the first odd character would return 1 and 2. A number that is too large is still a valid
    // setting and is lowered to kMaxFactor.
    EXPECT_EQ(gdk_scale(GetParam().value), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(, GdkScale,
                         testing::Values(GdkCase{"Two", "2", 2}, GdkCase{"One", "1", 1},
                                         GdkCase{"Unset", nullptr, std::nullopt}, GdkCase{"Empty", "", std::nullopt},
                                         GdkCase{"Zero", "0", std::nullopt}, GdkCase{"Negative", "-2", std::nullopt},
                                         GdkCase{"Fraction", "1.5", std::nullopt}, GdkCase{"Words", "2x", std::nullopt},
                                         GdkCase{"Huge", "64", kMaxFactor}),
                         [](const auto& info) { return std::string(info.param.name); });

class EnlargeRow : public testing::TestWithParam<int> {};

TEST_P(EnlargeRow, RepeatsEachPixelFactorTimesAndWritesNoMore)
{
    const int k = GetParam();
    // The five pixels all differ, so one taken from a wrong neighbour shows up. Their top bytes
    // are 00 and FF, and must come through unchanged.
    const std::vector<std::uint32_t> from{0x00112233, 0xFFFFFFFF, 0x00000000, 0x00ABCDEF, 0x00FF0000};
    const int n = static_cast<int>(from.size());
    constexpr std::uint32_t kUntouched = 0x5A5A5A5A;
    // One element more than the n * k that may be written, filled with a value no source pixel
    // has. With k = 3 the output is elements 0 to 14, and element 15 shows a write past the end.
    std::vector<std::uint32_t> to(static_cast<std::size_t>(n * k + 1), kUntouched);
    enlarge_row(from.data(), n, k, to.data());
    // Integer division leads back to the source: with k = 3, outputs 6, 7 and 8 all come from
    // pixel 2.
    for (int x = 0; x < n * k; ++x)
        EXPECT_EQ(to[x], from[x / k]) << "at " << x;
    EXPECT_EQ(to[n * k], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(, EnlargeRow, testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Factor" + std::to_string(info.param); });

// A 4 x 4 icon whose pixel at (x, y) is 0xFF0000yx: each output pixel names
// the source pixel it came from.
std::vector<std::uint32_t> numbered_icon()
{
    std::vector<std::uint32_t> px(16);
    // The shift binds tighter than the OR, so x = 2, y = 1 gives element 6 the value 0xFF000012.
    // Both coordinates stay below 4 and so keep to a hex digit each.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            px[y * 4 + x] = 0xFF000000u | static_cast<std::uint32_t>(y << 4 | x);
    return px;
}

// One map serves both axes, as the icon and the outputs are square. It is a plain function
// pointer, so the rows can only use lambdas that capture nothing.
struct IconSizeCase {
    const char* name;
    int size;
    // The source pixel of the output's (x, y): (from(x), from(y)) in the icon.
    int (*from)(int);
};

class IconSize : public testing::TestWithParam<IconSizeCase> {};

TEST_P(IconSize, TakesEachPixelFromOneOfTheIcon)
{
    const IconSizeCase& c = GetParam();
    const std::vector<std::uint32_t> icon = numbered_icon();
    // Asked with the halved size, which a size no multiple of 4 may come from.
    const int sizes[] = {2, c.size};
    const std::vector<SizedIcon> got = icon_sizes(icon, 4, sizes);
    // These checks are ASSERTs because the code after them relies on them: got[1] needs two
    // results, and the loop indexes by c.size, which would run past a smaller pixel vector.
    ASSERT_EQ(got.size(), 2u);
    const SizedIcon& sized = got[1];
    ASSERT_EQ(sized.size, c.size);
    ASSERT_EQ(sized.pixels.size(), static_cast<std::size_t>(c.size * c.size));
    // For size 6, output (4, 0) maps to column 2 * (4 / 3) + 1 = 3 and row 1, which is element 1 *
    // 4 + 3 = 7 of the icon.
    for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x)
            EXPECT_EQ(sized.pixels[y * c.size + x], icon[c.from(y) * 4 + c.from(x)]) << x << ", " << y;
}

// Size 1 takes source pixel (2, 2), just below and right of the whole icon's middle. Halving the
// halved icon once more would give (3, 3) instead, so this row tells the two ways apart.
INSTANTIATE_TEST_SUITE_P(, IconSize,
                         testing::Values(IconSizeCase{"AsItIs", 4, [](int v) { return v; }},
                                         // The pixel under each 2 x 2 block's middle: its bottom right.
                                         IconSizeCase{"HalvedFromTheBlocksMiddles", 2, [](int v) { return 2 * v + 1; }},
                                         IconSizeCase{"QuarteredToOnePixel", 1, [](int v) { return 2 + 0 * v; }},
                                         IconSizeCase{"Doubled", 8, [](int v) { return v / 2; }},
                                         // 6 is no multiple of 4: the halved icon enlarged 3 times.
                                         IconSizeCase{"ThriceTheHalved", 6, [](int v) { return 2 * (v / 3) + 1; }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconSizes, LeaveOutWhatNoWholeFactorReachesAndKeepTheOrderAsked)
{
    const std::vector<std::uint32_t> icon = numbered_icon();
    // From 4 pixels, 16 is four times the icon, 2 is its half and 6 is three times that half.
    // Neither 3 nor 5 is a multiple of 4 or of 2, so they drop out without leaving a gap, and the
    // rest stay unsorted.
    const int sizes[] = {4, 3, 16, 5, 2, 6};
    std::vector<int> got;
    for (const SizedIcon& s : icon_sizes(icon, 4, sizes))
        got.push_back(s.size);
    EXPECT_EQ(got, (std::vector<int>{4, 16, 2, 6}));
}

TEST(IconSizes, NoneFromTooFewPixels)
{
    // One pixel short of 4 x 4. The count has to be checked before pixels are read, and it rules
    // out every size, even 4, which would need no scaling.
    const std::vector<std::uint32_t> icon(15, 0xFFFFFFFF);
    const int sizes[] = {4, 8};
    EXPECT_TRUE(icon_sizes(icon, 4, sizes).empty());
}

}  // namespace
}  // namespace vl::sdl
