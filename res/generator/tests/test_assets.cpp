// The committed asset files in their stored forms: headers, colour tables,
// the frame layout and the mask's polarity, the backdrop's period, the sound's
// chunks and the icon. Read with the test's own small readers, not the generator's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_file.h"
#include "test_png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes load(const std::string& name)
{
    std::ifstream in(std::string(VL_RES_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u16(const Bytes& b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8;
}
std::uint32_t u32(const Bytes& b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}
std::string tag(const Bytes& b, std::size_t at)
{
    return std::string(b.begin() + at, b.begin() + at + 4);
}

constexpr int kFrames = 7;
constexpr int kFrameHeight = 200;
constexpr int kFileHeader = 14;

// A bitmap file of res/, read by the tests' shared reader.
test_support::BmpFile bitmap(const std::string& name)
{
    return test_support::BmpFile(std::string(VL_RES_DIR) + "/" + name);
}

struct BitmapCase {
    const char* file;
    std::uint32_t width, height, bits, image_size, colours, resource_size;
};

constexpr BitmapCase kBitmaps[] = {
    {"frame_strip.bmp", 320, 1400, 8, 448000, 256, 449064},
    {"frame_mask.bmp", 320, 1400, 1, 56000, 2, 56048},
    {"backdrop.bmp", 600, 200, 8, 120000, 256, 121064},
};

TEST(AssetBitmaps, HeadersHoldTheStoredForm)
{
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE(c.file);
        const Bytes b = load(c.file);
        ASSERT_EQ(b.size(), c.resource_size + kFileHeader);
        EXPECT_EQ(tag(b, 0).substr(0, 2), "BM");
        EXPECT_EQ(u32(b, 2), b.size());
        EXPECT_EQ(u32(b, 6), 0u);  // reserved
        EXPECT_EQ(u32(b, 10), kFileHeader + 40 + 4 * c.colours);
        const std::size_t h = kFileHeader;
        EXPECT_EQ(u32(b, h + 0), 40u);
        EXPECT_EQ(u32(b, h + 4), c.width);
        EXPECT_EQ(u32(b, h + 8), c.height);  // positive: bottom-up
        EXPECT_EQ(u16(b, h + 12), 1u);
        EXPECT_EQ(u16(b, h + 14), c.bits);
        EXPECT_EQ(u32(b, h + 16), 0u);  // BI_RGB
        EXPECT_EQ(u32(b, h + 20), c.image_size);
        EXPECT_EQ(u32(b, h + 24), 4740u);
        EXPECT_EQ(u32(b, h + 28), 4740u);
        EXPECT_EQ(u32(b, h + 32), 0u);  // a full colour table
        EXPECT_EQ(u32(b, h + 36), 0u);
        for (std::uint32_t i = 0; i < c.colours; ++i)
            EXPECT_EQ(b[h + 40 + 4 * i + 3], 0) << "reserved byte of colour " << i;
    }
}

TEST(AssetBitmaps, ColourTablesAreTheCubesWithWhiteAbove)
{
    struct CubeCase {
        const char* file;
        std::array<int, 6> r, g, b;
    };
    const CubeCase cases[] = {
        {"frame_strip.bmp", {88, 127, 168, 207, 246, 255}, {60, 99, 140, 179, 218, 255}, {60, 99, 140, 179, 218, 255}},
        {"backdrop.bmp", {69, 126, 170, 208, 242, 255}, {0, 95, 145, 186, 222, 255}, {66, 124, 169, 207, 241, 255}},
    };
    for (const CubeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const test_support::BmpFile bmp = bitmap(c.file);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    EXPECT_EQ(bmp.colour(36 * r + 6 * g + b), (std::array<int, 3>{c.r[r], c.g[g], c.b[b]}));
        for (int i = 215; i < 256; ++i)
            EXPECT_EQ(bmp.colour(i), (std::array<int, 3>{255, 255, 255})) << "entry " << i;
    }
    const test_support::BmpFile mask = bitmap("frame_mask.bmp");
    EXPECT_EQ(mask.colour(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(mask.colour(1), (std::array<int, 3>{255, 255, 255}));
}

// Every frame must leave its margins empty, so that a frame read at its
// 200-row offset carries nothing of its neighbours.
TEST(AssetFrames, MarginsOfEveryFrameAreEmptyInStripAndMask)
{
    const test_support::BmpFile strip = bitmap("frame_strip.bmp");
    const test_support::BmpFile mask = bitmap("frame_mask.bmp");
    for (int k = 0; k < kFrames; ++k)
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool margin = y < 38 || y > 145 || x < 26 || x > 262;
                if (!margin)
                    continue;
                const int row = k * kFrameHeight + y;
                ASSERT_TRUE(strip.white(x, row)) << "strip frame " << k << " at " << x << "," << y;
                ASSERT_EQ(mask.index(x, row), 1) << "mask frame " << k << " at " << x << "," << y;
            }
}

// The mask's black covers exactly what is painted, outline included, so the
// figure shows as drawn over any backdrop; and every frame holds a figure.
TEST(AssetFrames, MaskIsBlackExactlyUnderThePaintedFigure)
{
    const test_support::BmpFile strip = bitmap("frame_strip.bmp");
    const test_support::BmpFile mask = bitmap("frame_mask.bmp");
    for (int k = 0; k < kFrames; ++k) {
        int figure = 0;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < 320; ++x) {
                const int row = k * kFrameHeight + y;
                const bool black = mask.index(x, row) == 0;
                ASSERT_EQ(black, !strip.white(x, row)) << "frame " << k << " at " << x << "," << y;
                figure += black;
            }
        EXPECT_GT(figure, 3000) << "frame " << k;
    }
}

// At ten frames a second a dark patch that is there in one frame and not in
// the next flashes. The darkest colour draws lines (the outline, the eye);
// where it fills an area (its pixel and all four neighbours dark), that area
// stays small in every frame and changes little from one frame to the next.
TEST(AssetFrames, NoSolidDarkPatchComesAndGoes)
{
    const test_support::BmpFile strip = bitmap("frame_strip.bmp");
    std::array<int, kFrames> solid{};
    for (int k = 0; k < kFrames; ++k) {
        auto dark = [&](int x, int y) { return strip.index(x, k * kFrameHeight + y) == 0; };
        for (int y = 1; y + 1 < kFrameHeight; ++y)
            for (int x = 1; x + 1 < 320; ++x)
                solid[k] += dark(x, y) && dark(x - 1, y) && dark(x + 1, y) && dark(x, y - 1) && dark(x, y + 1);
        EXPECT_LE(solid[k], 40) << "frame " << k;
    }
    for (int k = 0; k < kFrames; ++k)
        EXPECT_LE(std::abs(solid[(k + 1) % kFrames] - solid[k]), 15) << "frame " << k << " to the next";
}

TEST(AssetBackdrop, RepeatsEvery304ColumnsAndNoSooner)
{
    const test_support::BmpFile bd = bitmap("backdrop.bmp");
    auto repeats_at = [&](int shift) {
        for (int y = 0; y < bd.height; ++y)
            for (int x = 0; x + shift < bd.width; ++x)
                if (bd.index(x, y) != bd.index(x + shift, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(repeats_at(304));
    for (int shift = 1; shift < 304; ++shift)
        EXPECT_FALSE(repeats_at(shift)) << "repeats after " << shift << " columns";
}

// The figure as the viewer meets it: one frame of the mask, black as true.
struct Figure {
    std::vector<bool> black;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < 320 && y < kFrameHeight && black[y * 320 + x]; }

    Figure(const test_support::BmpFile& mask, int frame) : black(320 * kFrameHeight)
    {
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < 320; ++x)
                black[y * 320 + x] = mask.index(x, frame * kFrameHeight + y) == 0;
    }
    int lowest_row() const
    {
        for (int y = kFrameHeight - 1; y >= 0; --y)
            for (int x = 0; x < 320; ++x)
                if (at(x, y))
                    return y;
        return -1;
    }
};

// The ground's top row: the first row from which on no row uses a colour of the
// fence's body, so the ground is a strip of its own.
int ground_top(const test_support::BmpFile& bd)
{
    std::array<bool, 256> fence{};
    for (int y = 70; y < 100; ++y)
        for (int x = 0; x < 304; ++x)
            fence[bd.index(x, y)] = true;
    int top = bd.height;
    for (int y = bd.height - 1; y > 0; --y) {
        for (int x = 0; x < 304; ++x)
            if (fence[bd.index(x, y)])
                return top;
        top = y;
    }
    return top;
}

struct StanceCase {
    const char* name;
    int frame;
    bool on_ground;  // a paw down; else the dog is in the air
};

class AssetStance : public testing::TestWithParam<StanceCase> {};

// Paws come down on row 145, the lowest the figure may reach; the ground
// must begin a few rows above that, so that the dog stands on it.
TEST_P(AssetStance, PawsMeetTheGround)
{
    const StanceCase& c = GetParam();
    const int top = ground_top(bitmap("backdrop.bmp"));
    const int lowest = Figure(bitmap("frame_mask.bmp"), c.frame).lowest_row();
    if (c.on_ground) {
        EXPECT_EQ(lowest, 145);
        EXPECT_GE(lowest - top, 1) << "the ground begins on row " << top;
        EXPECT_LE(lowest - top, 6) << "the ground begins on row " << top;
    } else {
        EXPECT_LT(lowest, top - 4) << "an airborne pose touches the ground";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, AssetStance,
                         testing::Values(StanceCase{"ExtendedSuspension0", 0, false},
                                         StanceCase{"ForeLanding1", 1, true}, StanceCase{"BothFore2", 2, true},
                                         StanceCase{"GatheredSuspension3", 3, false},
                                         StanceCase{"HindLanding4", 4, true}, StanceCase{"BothHind5", 5, true},
                                         StanceCase{"PushOff6", 6, true}),
                         [](const testing::TestParamInfo<StanceCase>& i) { return std::string(i.param.name); });

struct PlantedCase {
    const char* name;
    int frame;  // the paws down in this frame and the next
    int held;   // how many of them stay where they are on the ground
};

class AssetPlantedPaws : public testing::TestWithParam<PlantedCase> {};

// A paw on the ground moves back with the ground, 20 columns a tick: its
// lowest rows reappear, pixel for pixel, 20 columns to the left in the next frame.
TEST_P(AssetPlantedPaws, MoveBackWithTheGround)
{
    const PlantedCase& c = GetParam();
    const test_support::BmpFile mask = bitmap("frame_mask.bmp");
    const Figure now(mask, c.frame), next(mask, (c.frame + 1) % kFrames);
    int held = 0;
    for (int x = 0; x < 320;) {
        auto any = [](const Figure& f, int col) { return f.at(col, 143) || f.at(col, 144) || f.at(col, 145); };
        if (!any(now, x) || !now.at(x, 145)) {
            ++x;
            continue;
        }
        int right = x;
        while (any(now, right + 1))
            ++right;
        bool same = true;
        for (int y = 143; y <= 145 && same; ++y)
            for (int col = x - 1; col <= right + 1 && same; ++col)
                same = now.at(col, y) == next.at(col - 20, y);
        held += same;
        x = right + 1;
    }
    EXPECT_EQ(held, c.held);
}

INSTANTIATE_TEST_SUITE_P(Stances, AssetPlantedPaws,
                         testing::Values(PlantedCase{"ForeFeetInTurn1To2", 1, 0}, PlantedCase{"TrailingHind4To5", 4, 1},
                                         PlantedCase{"LeadHind5To6", 5, 1}),
                         [](const testing::TestParamInfo<PlantedCase>& i) { return std::string(i.param.name); });

class AssetGaps : public testing::TestWithParam<int> {};

// A small hole inside the silhouette lets the fence show through as a speck:
// every enclosed gap must be wide enough to read as space between the limbs,
// holding a 6 x 6 square.
TEST_P(AssetGaps, EnclosedGapsAreWide)
{
    const Figure f(bitmap("frame_mask.bmp"), GetParam());
    std::vector<int> region(320 * kFrameHeight, -1);
    int regions = 0;
    for (int start = 0; start < 320 * kFrameHeight; ++start) {
        if (f.black[start] || region[start] != -1)
            continue;
        std::vector<int> cells{start}, stack{start};
        region[start] = regions;
        bool border = false;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % 320, y = i / 320;
            border |= x == 0 || y == 0 || x == 319 || y == kFrameHeight - 1;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy, n = ny * 320 + nx;
                if (nx < 0 || ny < 0 || nx >= 320 || ny >= kFrameHeight || f.black[n] || region[n] != -1)
                    continue;
                region[n] = regions;
                stack.push_back(n);
                cells.push_back(n);
            }
        }
        if (!border) {
            bool wide = false;
            for (int i : cells) {
                bool square = true;
                for (int dy = 0; dy < 6 && square; ++dy)
                    for (int dx = 0; dx < 6 && square; ++dx) {
                        const int x = i % 320 + dx, y = i / 320 + dy;
                        square = x < 320 && y < kFrameHeight && region[y * 320 + x] == regions;
                    }
                if ((wide = square))
                    break;
            }
            EXPECT_TRUE(wide) << "a gap of " << cells.size() << " pixels at " << start % 320 << "," << start / 320;
        }
        ++regions;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, AssetGaps, testing::Range(0, kFrames),
                         [](const testing::TestParamInfo<int>& i) { return "Frame" + std::to_string(i.param); });

// The view slides 20 columns a tick. Two consecutive views of the fence,
// blurred as the eye blurs them, match exactly at that move; a move of 10
// columns or less to the left, or any to the right, must match far worse, or
// the eye takes it instead and sees the fence crawl backwards (evenly spaced
// boards every 30 columns did that).
TEST(AssetBackdrop, FenceSlidesLeftAndNoShorterMoveMatches)
{
    const test_support::BmpFile bd = bitmap("backdrop.bmp");
    constexpr int kTop = 60, kRows = 71, kBlur = 2, kView = 280;
    std::vector<double> grey(static_cast<std::size_t>(kRows) * bd.width);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < bd.width; ++x) {
            double sum = 0;
            int n = 0;
            for (int dy = -kBlur; dy <= kBlur; ++dy)
                for (int dx = -kBlur; dx <= kBlur; ++dx) {
                    const int sx = std::clamp(x + dx, 0, bd.width - 1), sy = kTop + y + dy;
                    const auto c = bd.colour(bd.index(sx, sy));
                    sum += (c[0] + c[1] + c[2]) / 3.0;
                    ++n;
                }
            grey[static_cast<std::size_t>(y) * bd.width + x] = sum / n;
        }
    // The mean difference of the view against itself `lag` columns on: the
    // second view moved 20 - lag columns left, laid over the first.
    auto difference = [&](int lag) {
        double sum = 0;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kView; ++x)
                sum += std::abs(grey[static_cast<std::size_t>(y) * bd.width + x] -
                                grey[static_cast<std::size_t>(y) * bd.width + x + lag]);
        return sum / (kRows * kView);
    };
    std::vector<double> all;
    for (int lag = 10; lag < 294; ++lag)
        all.push_back(difference(lag));
    std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
    const double typical = all[all.size() / 2];
    EXPECT_EQ(difference(0), 0.0);
    for (int lag = 10; lag < 40; ++lag)
        EXPECT_GT(difference(lag), 0.5 * typical) << "a move of " << 20 - lag << " columns matches nearly as well";
}

TEST(AssetSound, RiffChunksAndPadByte)
{
    const Bytes w = load("loop.wav");
    ASSERT_EQ(w.size(), 29376u);
    EXPECT_EQ(tag(w, 0), "RIFF");
    EXPECT_EQ(u32(w, 4), w.size() - 8);
    EXPECT_EQ(tag(w, 8), "WAVE");
    EXPECT_EQ(tag(w, 12), "fmt ");
    EXPECT_EQ(u32(w, 16), 16u);
    EXPECT_EQ(u16(w, 20), 1u);      // PCM
    EXPECT_EQ(u16(w, 22), 1u);      // mono
    EXPECT_EQ(u32(w, 24), 22050u);  // samples per second
    EXPECT_EQ(u32(w, 28), 22050u);  // bytes per second
    EXPECT_EQ(u16(w, 32), 1u);
    EXPECT_EQ(u16(w, 34), 8u);
    EXPECT_EQ(tag(w, 36), "fact");
    EXPECT_EQ(u32(w, 40), 4u);
    EXPECT_EQ(u32(w, 44), 29319u);
    EXPECT_EQ(tag(w, 48), "data");
    EXPECT_EQ(u32(w, 52), 29319u);
    EXPECT_EQ(w.back(), 0) << "the pad byte after the odd data chunk";
}

// 8-bit samples clip at 0 and 255, audibly on every repeat of the loop. Each
// bark peaks under -1 dBFS, and its body (its 10 ms frames within 10 dB of the
// loudest) lies between -18 and -12 dBFS, where it sits in a desktop's mix.
TEST(AssetSound, TwoBarksWithHeadroomThenExactSilence)
{
    const Bytes w = load("loop.wav");
    ASSERT_EQ(w.size(), 29376u);
    auto sample = [&](std::size_t i) { return (w[56 + i] - 128) / 128.0; };
    constexpr std::size_t kCount = 29319, kFrame = 220;
    // Starting and ending on the silent level, the loop wraps without a click.
    EXPECT_EQ(w[56], 128);
    EXPECT_EQ(w[56 + kCount - 1], 128);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_TRUE(w[56 + i] != 0 && w[56 + i] != 255) << "sample " << i << " is clipped";
    auto dbfs = [](double v) { return 20.0 * std::log10(std::max(v, 1e-9)); };
    struct Burst {
        double from, to;  // seconds
    };
    for (const Burst& b : {Burst{0.03, 0.19}, Burst{0.36, 0.51}}) {
        SCOPED_TRACE(b.from);
        const auto first = static_cast<std::size_t>(b.from * 22050), end = static_cast<std::size_t>(b.to * 22050);
        double peak = 0;
        std::vector<double> frames;  // mean square of each 10 ms frame
        for (std::size_t f = first; f + kFrame <= end; f += kFrame) {
            double sum = 0;
            for (std::size_t i = f; i < f + kFrame; ++i) {
                sum += sample(i) * sample(i);
                peak = std::max(peak, std::abs(sample(i)));
            }
            frames.push_back(sum / kFrame);
        }
        const double loudest = *std::max_element(frames.begin(), frames.end());
        double body = 0;
        int in_body = 0;
        for (double f : frames)
            if (f >= loudest * 0.1) {
                body += f;
                ++in_body;
            }
        EXPECT_LE(dbfs(peak), -1.0);
        EXPECT_GE(dbfs(peak), -6.0) << "too faint to be a bark";
        EXPECT_GE(in_body, 4) << "a click, not a bark";
        const double body_db = 10.0 * std::log10(body / in_body);
        EXPECT_GE(body_db, -18.0);
        EXPECT_LE(body_db, -12.0);
    }
    // Between the bursts only a faint noise floor.
    for (auto i = static_cast<std::size_t>(0.22 * 22050); i < 0.33 * 22050; ++i)
        ASSERT_LE(std::abs(sample(i)), 8 / 128.0) << "sample " << i;
    for (std::size_t i = 11789; i < kCount; ++i)
        ASSERT_EQ(w[56 + i], 128) << "sample " << i;
}

TEST(AssetIcon, OneOpaque32By32ImageInTheStandardColours)
{
    const Bytes ico = load("vintalume.ico");
    ASSERT_EQ(ico.size(), 6u + 16u + 744u);
    EXPECT_EQ(u16(ico, 0), 0u);
    EXPECT_EQ(u16(ico, 2), 1u);  // icon
    EXPECT_EQ(u16(ico, 4), 1u);  // one image
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(ico[8], 16);
    EXPECT_EQ(ico[9], 0);
    EXPECT_EQ(u16(ico, 10), 1u);
    EXPECT_EQ(u16(ico, 12), 4u);
    EXPECT_EQ(u32(ico, 14), 744u);
    EXPECT_EQ(u32(ico, 18), 22u);
    const std::size_t h = 22;
    EXPECT_EQ(u32(ico, h + 0), 40u);
    EXPECT_EQ(u32(ico, h + 4), 32u);
    EXPECT_EQ(u32(ico, h + 8), 64u);  // colour image and AND mask
    EXPECT_EQ(u16(ico, h + 12), 1u);
    EXPECT_EQ(u16(ico, h + 14), 4u);
    EXPECT_EQ(u32(ico, h + 16), 0u);
    EXPECT_EQ(u32(ico, h + 20), 512u);
    for (std::size_t at = h + 24; at < h + 40; at += 4)
        EXPECT_EQ(u32(ico, at), 0u) << "header byte " << at - h;
    constexpr std::array<std::array<int, 3>, 16> kStandard = {{
        {0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {192, 192, 192},
        {128, 128, 128},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255},
    }};
    for (int i = 0; i < 16; ++i) {
        const std::size_t at = h + 40 + 4 * static_cast<std::size_t>(i);
        EXPECT_EQ((std::array<int, 3>{ico[at + 2], ico[at + 1], ico[at]}), kStandard[i]) << "colour " << i;
        EXPECT_EQ(ico[at + 3], 0);
    }
    for (std::size_t at = h + 616; at < h + 744; ++at)
        ASSERT_EQ(ico[at], 0) << "AND mask byte " << at - h - 616;
    // An emblem, not a blank square: several colours in use.
    std::array<bool, 16> used{};
    for (std::size_t at = h + 104; at < h + 616; ++at) {
        used[ico[at] >> 4] = true;
        used[ico[at] & 15] = true;
    }
    EXPECT_GE(std::count(used.begin(), used.end(), true), 4);
    // A colour the palette lacks is not mixed in a checkerboard: sampled or
    // enlarged it turns into one of its two colours, or into coarse squares.
    auto pixel = [&](int x, int y) {
        const std::uint8_t b = ico[h + 104 + static_cast<std::size_t>(31 - y) * 16 + x / 2];
        return x % 2 ? b & 15 : b >> 4;
    };
    int checkers = 0;  // 3 x 3 blocks of two colours alternating like a checkerboard's
    for (int y = 0; y + 2 < 32; ++y)
        for (int x = 0; x + 2 < 32; ++x) {
            bool alternate = pixel(x, y) != pixel(x + 1, y);
            for (int i = 0; i < 9 && alternate; ++i)
                alternate = pixel(x + i % 3, y + i / 3) == ((i % 3 + i / 3) % 2 ? pixel(x + 1, y) : pixel(x, y));
            checkers += alternate;
        }
    EXPECT_EQ(checkers, 0) << "3 x 3 checkerboard blocks";
}

class AssetThemeIcon : public testing::TestWithParam<int> {};

// What a launcher shows: the icon theme's picture of each size, in full colour,
// the dog's head orange on its round badge and the corners around it clear.
TEST_P(AssetThemeIcon, IsAnOrangeHeadOnATransparentSurround)
{
    const int n = GetParam();
    const auto png = test_png::decode(load("icons/" + std::to_string(n) + "x" + std::to_string(n) + ".png"));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, n);
    ASSERT_EQ(png->height, n);
    for (const auto& [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
        EXPECT_EQ(png->at(x, y)[3], 0) << "corner " << x << "," << y;
    EXPECT_EQ(png->at(n / 2, n / 2)[3], 255);
    int opaque = 0, orange = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = png->at(x, y);
            if (p[3] != 255)
                continue;
            ++opaque;
            // Saturated, red well above green and green well above blue: hue about 15-45 degrees.
            const int r = p[0], g = p[1], b = p[2];
            orange += r > 128 && b < r * 2 / 5 && g > b + (r - b) / 4 && g < b + (r - b) * 3 / 4;
        }
    EXPECT_GE(orange * 5, opaque) << orange << " of " << opaque << " opaque pixels are orange";
}

INSTANTIATE_TEST_SUITE_P(Sizes, AssetThemeIcon, testing::Values(16, 24, 32, 48, 64, 128, 256),
                         [](const testing::TestParamInfo<int>& i) { return "Size" + std::to_string(i.param); });

}  // namespace
