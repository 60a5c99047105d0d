// Which picture each icon size comes from, and that every pixel is one of its source's.
#include "icon_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using icons::Picture;
using icons::Rgba;

// Every pixel different, and each picture's pixels apart from another size's.
Picture numbered(int size)
{
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            p.at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(size), 255};
    return p;
}

struct Case {
    const char* name;
    std::vector<int> held;
    int size;
    // Output pixel (x, y) must be the held picture `from`'s pixel
    // ((x / up) * down + down / 2, (y / up) * down + down / 2).
    int from;
    int down;
    int up;
};

const Case kCases[] = {
    {"KeepsTheHeld32", {32}, 32, 32, 1, 1},
    {"SamplesThe32For16", {32}, 16, 32, 2, 1},
    {"TriplesTheSampled16For48", {32}, 48, 32, 2, 3},
    {"DoublesThe32For64", {32}, 64, 32, 1, 2},
    {"QuadruplesThe32For128", {32}, 128, 32, 1, 4},
    {"TakesAHeld16OverSampling", {32, 16}, 16, 16, 1, 1},
    {"TriplesAHeld16For48", {16, 32}, 48, 16, 1, 3},
    {"SamplesALargerHeldOneOverEnlarging", {32, 128}, 64, 128, 2, 1},
    {"SamplesTheSmallestMultiple", {128, 64}, 32, 64, 2, 1},
    {"EnlargesTheLargestDivisor", {16, 32}, 128, 32, 1, 4},
    {"SamplesByThree", {48}, 16, 48, 3, 1},
};

class DeriveSizes : public testing::TestWithParam<Case> {};

TEST_P(DeriveSizes, PixelsComeFromTheRightSource)
{
    const Case& c = GetParam();
    std::vector<Picture> held;
    for (int s : c.held)
        held.push_back(numbered(s));
    // Asked for all the theme's sizes, as the build does: one size may be drawn from another.
    const auto out = icons::derive_sizes(held, {16, 32, 48, 64, 128});
    const auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.size == c.size; });
    ASSERT_NE(it, out.end());
    const Picture& p = it->picture;
    ASSERT_EQ(p.width, c.size);
    ASSERT_EQ(p.height, c.size);
    const Picture src = numbered(c.from);
    for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x) {
            const int sx = x / c.up * c.down + c.down / 2;
            const int sy = y / c.up * c.down + c.down / 2;
            ASSERT_EQ(p.at(x, y), src.at(sx, sy)) << "at " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeriveSizes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeriveSizes, AllThemeSizesFromOne32InTheAskedSizesOrderOfSize)
{
    const auto out = icons::derive_sizes({numbered(32)}, {128, 16, 64, 48, 32});
    ASSERT_EQ(out.size(), 5u);
    const int want[] = {16, 32, 48, 64, 128};
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].size, want[i]);
    // 48 is built on the sampled 16, which must not have moved when later sizes were added.
    EXPECT_EQ(out[2].picture.at(47, 47), numbered(32).at(31, 31));
    EXPECT_EQ(out[2].how, "the sampled 16 x 16 enlarged 3 times");
}

TEST(DeriveSizes, KeepsTransparency)
{
    Picture p = numbered(32);
    p.at(31, 31).a = 0;
    const auto out = icons::derive_sizes({p}, {16, 64});
    EXPECT_EQ(out[0].picture.at(15, 15).a, 0);
    EXPECT_EQ(out[0].picture.at(14, 15).a, 255);
    EXPECT_EQ(out[1].picture.at(62, 62).a, 0);
    EXPECT_EQ(out[1].picture.at(61, 62).a, 255);
}

struct Refusal {
    const char* name;
    std::vector<Picture> held;
    int size;
};

class DeriveSizesRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(DeriveSizesRefuses, WithoutAWholeMultiple)
{
    EXPECT_THROW(icons::derive_sizes(GetParam().held, {GetParam().size}), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeriveSizesRefuses,
                         testing::Values(Refusal{"NoPictures", {}, 16},
                                         Refusal{"OnlyNonSquare", {Picture(32, 16)}, 16},
                                         Refusal{"TwentyFourFrom32", {numbered(32)}, 24},
                                         Refusal{"TwentyFourFrom16", {numbered(16)}, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
