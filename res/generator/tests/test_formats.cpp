// The generator's encoders on small pictures and clips, where the committed
// assets cannot show a fault: rows that need padding, an even sample count.
#include <gtest/gtest.h>

#include <string>

#include "formats.h"
#include "test_png.h"

namespace {

std::uint32_t u32(const gen::Bytes& b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

TEST(EncodeBmp8, PadsEachRowToWholeWordsWithZeros)
{
    struct Case {
        int width;
        std::uint32_t stride;
    };
    for (const Case c : {Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 8}}) {
        SCOPED_TRACE(c.width);
        gen::Image img(c.width, 2, 7);
        img.at(0, 0) = 9;  // top-left, stored in the second row
        const gen::Palette palette{};
        const gen::Bytes b = gen::encode_bmp8(img, palette);
        const std::size_t pixels = 14 + 40 + 1024;
        ASSERT_EQ(b.size(), pixels + 2 * c.stride);
        EXPECT_EQ(u32(b, 2), b.size());
        EXPECT_EQ(u32(b, 14 + 20), 2 * c.stride);
        EXPECT_EQ(b[pixels], 7);             // bottom row first
        EXPECT_EQ(b[pixels + c.stride], 9);  // then the top row
        for (std::uint32_t x = c.width; x < c.stride; ++x) {
            EXPECT_EQ(b[pixels + x], 0);
            EXPECT_EQ(b[pixels + c.stride + x], 0);
        }
    }
}

TEST(EncodeBmp1, SetsBitsMostSignificantFirstAndPadsRows)
{
    // 10 x 2: a row of 10 bits takes one 4-byte word.
    std::vector<bool> black(20, false);
    black[0] = true;       // top row, leftmost
    black[10 + 9] = true;  // bottom row, rightmost
    const gen::Bytes b = gen::encode_bmp1(10, 2, black);
    const std::size_t pixels = 14 + 40 + 8;
    ASSERT_EQ(b.size(), pixels + 8);
    EXPECT_EQ(u32(b, 14 + 20), 8u);
    // Bottom row: all white but the last pixel (bit 9: the second byte's 0x40).
    EXPECT_EQ(b[pixels + 0], 0xff);
    EXPECT_EQ(b[pixels + 1], 0x80);
    EXPECT_EQ(b[pixels + 2], 0);
    EXPECT_EQ(b[pixels + 3], 0);
    // Top row: all white but the first pixel.
    EXPECT_EQ(b[pixels + 4], 0x7f);
    EXPECT_EQ(b[pixels + 5], 0xc0);
    EXPECT_EQ(b[pixels + 6], 0);
    EXPECT_EQ(b[pixels + 7], 0);
    EXPECT_THROW(gen::encode_bmp1(10, 3, black), std::invalid_argument);
}

TEST(EncodeWav8, PadsOnlyAnOddDataChunk)
{
    struct Case {
        std::size_t samples;
        std::size_t file;
    };
    for (const Case c : {Case{4, 56 + 4}, Case{5, 56 + 5 + 1}, Case{0, 56}}) {
        SCOPED_TRACE(c.samples);
        const std::vector<std::uint8_t> samples(c.samples, 200);
        const gen::Bytes b = gen::encode_wav8(samples, 8000);
        ASSERT_EQ(b.size(), c.file);
        EXPECT_EQ(u32(b, 4), c.file - 8);
        EXPECT_EQ(u32(b, 24), 8000u);
        EXPECT_EQ(u32(b, 44), c.samples);
        EXPECT_EQ(u32(b, 52), c.samples);
        if (c.samples % 2) {
            EXPECT_EQ(b.back(), 0);
        } else if (c.samples) {
            EXPECT_EQ(b.back(), 200);
        }
    }
}

TEST(EncodeIco16, PacksTwoPixelsPerByteLeftInTheHighNibble)
{
    gen::Image img(32, 32, 0);
    img.at(0, 31) = 0xa;  // bottom-left, the first stored row
    img.at(1, 31) = 0x5;
    img.at(31, 0) = 0xf;  // top-right, the last byte of the colour image
    const gen::Bytes b = gen::encode_ico16(img);
    ASSERT_EQ(b.size(), 22u + 744u);
    const std::size_t pixels = 22 + 40 + 64;
    EXPECT_EQ(b[pixels], 0xa5);
    EXPECT_EQ(b[pixels + 511], 0x0f);
    EXPECT_THROW(gen::encode_ico16(gen::Image(16, 16, 0)), std::invalid_argument);
}

struct PngCase {
    const char* name;
    int width, height;
    gen::Rgba (*pixel)(int x, int y);
};

class EncodePng : public testing::TestWithParam<PngCase> {};

// Our own deflate, read back by libpng: literals of both code lengths, matches
// up to the longest, and repeats further back than the window may reach.
TEST_P(EncodePng, ReadsBackPixelForPixel)
{
    const PngCase& c = GetParam();
    gen::RgbaImage img(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            img.at(x, y) = c.pixel(x, y);
    const gen::Bytes png = gen::encode_png(img);
    const auto read = test_png::decode(png);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->width, c.width);
    ASSERT_EQ(read->height, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const gen::Rgba want = img.at(x, y);
            const std::uint8_t* got = read->at(x, y);
            ASSERT_EQ((gen::Rgba{got[0], got[1], got[2], got[3]}), want) << "at " << x << "," << y;
        }
    EXPECT_EQ(gen::encode_png(img), png) << "the same picture, other bytes";
}

gen::Rgba noise(int x, int y)
{
    const std::uint32_t h = gen::hash2(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 3);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16),
            static_cast<std::uint8_t>(h >> 24)};
}

INSTANTIATE_TEST_SUITE_P(Pictures, EncodePng,
                         testing::Values(PngCase{"OneTranslucentPixel", 1, 1,
                                                 [](int, int) {
                                                     return gen::Rgba{200, 100, 50, 128};
                                                 }},
                                         PngCase{"OneColourInLongRuns", 300, 3,
                                                 [](int, int) {
                                                     return gen::Rgba{238, 132, 36, 255};
                                                 }},
                                         PngCase{"Noise", 64, 64, noise},
                                         // Rows of noise that come back after 40,000 bytes, past the 32 KiB window.
                                         PngCase{"RepeatsPastTheWindow", 100, 200,
                                                 [](int x, int y) { return noise(x, y % 100); }}),
                         [](const testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

TEST(EncodePngSize, RejectsPixelsThatDoNotFillThePicture)
{
    gen::RgbaImage img(4, 4);
    img.pixels.pop_back();
    EXPECT_THROW(gen::encode_png(img), std::invalid_argument);
    EXPECT_THROW(gen::encode_png(gen::RgbaImage{}), std::invalid_argument);
}

}  // namespace
