// The committed asset files in their stored forms: headers, colour tables,
// the frame layout and the mask's polarity, the backdrop's period, the sound's
// chunks and the icon. Read with the test's own small readers, not the generator's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file into memory. A file that cannot be opened gives an empty buffer, which the
// size assertion in each caller then reports.
Bytes load(const std::string& name)
{
    std::ifstream in(std::string(VL_RES_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian read: the bytes 0x22 0x56 give 0x5622, which is 22050. The at() calls throw past
// the end of the buffer, so a short file ends the test instead of yielding stray values.
std::uint32_t u16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
// The iterators are not range-checked, so at + 4 must lie within the buffer. Callers assert the
// file's size before they ask for a tag.
std::string tag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

constexpr int kFrames = 7;
constexpr int kFrameHeight = 200;
constexpr int kFileHeader = 14;

// A bitmap file of res/, read by the tests' shared reader.
test_support::BmpFile bitmap(const std::string& name)
{
    return test_support::BmpFile(std::string(VL_RES_DIR) + "/" + name);
}

// The expected header values of one file. resource_size is the file's size without its 14-byte
// file header, so for the strip 40 + 4 * 256 + 448000 = 449064.
struct BitmapCase {
    const char* file;
    std::uint32_t width, height, bits, image_size, colours, resource_size;
};

// The strip and the mask are 1400 rows high because they stack 7 frames of 200. A row takes 320,
// 40 and 600 bytes respectively, all multiples of 4, so image_size contains no row padding.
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
        // An ASSERT rather than an EXPECT, because the unchecked reads below rely on the full
        // size.
        ASSERT_EQ(b.size(), c.resource_size + kFileHeader);
        EXPECT_EQ(tag(b, 0).substr(0, 2), "BM");
        EXPECT_EQ(u32(b, 2), b.size());
        EXPECT_EQ(u32(b, 6), 0u);  // reserved
        // Offset of the pixels, just after both headers and the colour table: 14 + 40 + 1024 =
        // 1078 with 256 colours, 62 with two.
        EXPECT_EQ(u32(b, 10), kFileHeader + 40 + 4 * c.colours);
        const std::size_t h = kFileHeader;
        EXPECT_EQ(u32(b, h + 0), 40u);
        EXPECT_EQ(u32(b, h + 4), c.width);
        EXPECT_EQ(u32(b, h + 8), c.height);  // positive: bottom-up
        EXPECT_EQ(u16(b, h + 12), 1u);
        EXPECT_EQ(u16(b, h + 14), c.bits);
        EXPECT_EQ(u32(b, h + 16), 0u);  // BI_RGB
        EXPECT_EQ(u32(b, h + 20), c.image_size);
        // Horizontal and vertical resolution, in pixels per metre.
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
    // The six levels of each channel, from which the 216 colours of a 6 x 6 x 6 cube are built.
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
        // Red is the slowest digit of the index and blue the fastest. For r = 1, g = 2, b = 3 the
        // entry is 36 + 12 + 3 = 51, which in the strip must be (127, 140, 179).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    EXPECT_EQ(bmp.colour(36 * r + 6 * g + b), (std::array<int, 3>{c.r[r], c.g[g], c.b[b]}));
        // Starts at 215, the cube's own last entry, which is already white since each channel's
        // top level is 255. The entries after it lie outside the cube.
        for (int i = 215; i < 256; ++i)
            EXPECT_EQ(bmp.colour(i), (std::array<int, 3>{255, 255, 255})) << "entry " << i;
    }
    // The frame tests compare mask indices, not colours, so they depend on index 0 being black and
    // 1 white.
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
                // Leaves a box of columns 26 to 262 and rows 38 to 145, both ends included, as the
                // only place a figure may be painted.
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
                // Equality checks both directions: paint outside the mask's black fails, and so
                // does black under an unpainted pixel.
                ASSERT_EQ(black, !strip.white(x, row)) << "frame " << k << " at " << x << "," << y;
                figure += black;
            }
        // Without this a frame blank in both files would pass, since the comparison above holds
        // there for every pixel.
        EXPECT_GT(figure, 3000) << "frame " << k;
    }
}

TEST(AssetBackdrop, RepeatsEvery304ColumnsAndNoSooner)
{
    const test_support::BmpFile bd = bitmap("backdrop.bmp");
    // Compares each column with the one shift columns on, as far as both lie in the image; at 304
    // that is the first 296 columns. It compares palette indices, so two entries of the same
    // colour still count as different.
    auto repeats_at = [&](int shift) {
        for (int y = 0; y < bd.height; ++y)
            for (int x = 0; x + shift < bd.width; ++x)
                if (bd.index(x, y) != bd.index(x + shift, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(repeats_at(304));
    // Begins at 1 because a shift of 0 matches trivially.
    for (int shift = 1; shift < 304; ++shift)
        EXPECT_FALSE(repeats_at(shift)) << "repeats after " << shift << " columns";
}

TEST(AssetSound, RiffChunksAndPadByte)
{
    const Bytes w = load("loop.wav");
    // 56 bytes of headers, 29319 samples of one byte each, and one pad byte.
    ASSERT_EQ(w.size(), 29376u);
    EXPECT_EQ(tag(w, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes.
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
    // The sample count, equal to the data chunk's byte count below because a mono 8-bit sample is
    // one byte.
    EXPECT_EQ(u32(w, 44), 29319u);
    EXPECT_EQ(tag(w, 48), "data");
    // The chunk size excludes the pad byte, which RIFF adds to bring an odd chunk to an even
    // length.
    EXPECT_EQ(u32(w, 52), 29319u);
    EXPECT_EQ(w.back(), 0) << "the pad byte after the odd data chunk";
}

TEST(AssetSound, TwoFullScaleBarksThenExactSilence)
{
    const Bytes w = load("loop.wav");
    ASSERT_EQ(w.size(), 29376u);
    // Samples begin at byte 56, after the RIFF header (12), the fmt chunk (24), the fact chunk
    // (12) and the data chunk's header (8). They are unsigned, with silence at 128.
    auto sample = [&](std::size_t i) { return w[56 + i]; };
    constexpr std::size_t kCount = 29319;
    // Starting and ending on the silent level, the loop wraps without a click.
    EXPECT_EQ(sample(0), 128);
    EXPECT_EQ(sample(kCount - 1), 128);
    struct Burst {
        double from, to;  // seconds
    };
    for (const Burst& b : {Burst{0.03, 0.19}, Burst{0.36, 0.51}}) {
        int low = 255, high = 0;
        // Seconds become sample numbers at 22050 a second; 0.03 s is 661.5, cut to sample 661.
        for (auto i = static_cast<std::size_t>(b.from * 22050); i < b.to * 22050; ++i) {
            low = std::min<int>(low, sample(i));
            high = std::max<int>(high, sample(i));
        }
        EXPECT_EQ(low, 0) << "burst at " << b.from << " s";
        EXPECT_EQ(high, 255) << "burst at " << b.from << " s";
    }
    // Between the bursts only a faint noise floor.
    for (auto i = static_cast<std::size_t>(0.22 * 22050); i < 0.33 * 22050; ++i)
        ASSERT_NEAR(sample(i), 128, 8) << "sample " << i;
    // From about 0.53 s to the end the level must be exactly 128, with no noise floor allowed.
    for (std::size_t i = 11789; i < kCount; ++i)
        ASSERT_EQ(sample(i), 128) << "sample " << i;
}

TEST(AssetIcon, OneOpaque32By32ImageInTheStandardColours)
{
    const Bytes ico = load("vintalume.ico");
    // Directory header, one directory entry, then the image: 40 bytes of header, 64 of colour
    // table, 512 of pixels and 128 of AND mask make 744.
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
    // The image follows the directory directly, at 6 + 16 = 22.
    EXPECT_EQ(u32(ico, 18), 22u);
    const std::size_t h = 22;
    EXPECT_EQ(u32(ico, h + 0), 40u);
    EXPECT_EQ(u32(ico, h + 4), 32u);
    EXPECT_EQ(u32(ico, h + 8), 64u);  // colour image and AND mask
    EXPECT_EQ(u16(ico, h + 12), 1u);
    EXPECT_EQ(u16(ico, h + 14), 4u);
    EXPECT_EQ(u32(ico, h + 16), 0u);
    // 32 x 32 pixels at two to a byte; the AND mask is not counted.
    EXPECT_EQ(u32(ico, h + 20), 512u);
    for (std::size_t at = h + 24; at < h + 40; at += 4)
        EXPECT_EQ(u32(ico, at), 0u) << "header byte " << at - h;
    constexpr std::array<std::array<int, 3>, 16> kStandard = {{
        {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    }};
    for (int i = 0; i < 16; ++i) {
        const std::size_t at = h + 40 + 4 * static_cast<std::size_t>(i);
        // Colour table entries are stored blue, green, red, so they are read backwards to compare
        // with the red-first list.
        EXPECT_EQ((std::array<int, 3>{ico[at + 2], ico[at + 1], ico[at]}), kStandard[i]) << "colour " << i;
        EXPECT_EQ(ico[at + 3], 0);
    }
    // The mask follows header, colours and pixels, 40 + 64 + 512 = 616 bytes in. A zero bit makes
    // its pixel opaque, so all 128 bytes must be zero.
    for (std::size_t at = h + 616; at < h + 744; ++at)
        ASSERT_EQ(ico[at], 0) << "AND mask byte " << at - h - 616;
    // An emblem, not a blank square: several colours in use.
    std::array<bool, 16> used{};
    // Each byte holds two pixels, one palette index in each half, so both halves are marked.
    for (std::size_t at = h + 104; at < h + 616; ++at) {
        used[ico[at] >> 4] = true;
        used[ico[at] & 15] = true;
    }
    EXPECT_GE(std::count(used.begin(), used.end(), true), 4);
}

}  // namespace
