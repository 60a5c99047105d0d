// Reading .ico images: pixel order, colour tables, transparency, and files that must be refused.
#include "ico_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using icons::Rgba;

// Low byte first, as the file format wants; bits above the sixteenth are dropped.
void put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes& b, unsigned v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// One image: header, colour table (blue, green, red, 0), then colour rows and mask rows
// exactly as given, bottom row first, as they sit in the file.
Bytes make_image(int width, int height, int bits, const std::vector<Rgba>& palette, const Bytes& rows,
                 const Bytes& mask_rows)
{
    Bytes img;
    put32(img, 40);
    put32(img, width);
    // Doubled because the header counts the mask's rows as well.
    put32(img, 2 * height);
    put16(img, 1);
    put16(img, bits);
    // Fills bytes 16 to 39. The compression at 16 and the colour count at 32 are among them, and
    // tests overwrite these by index.
    for (int i = 0; i < 6; ++i)
        put32(img, 0);
    for (const Rgba& c : palette) {
        // The fourth byte is always 0, so a palette's alpha never reaches the file.
        img.insert(img.end(), {c.b, c.g, c.r, 0});
    }
    img.insert(img.end(), rows.begin(), rows.end());
    img.insert(img.end(), mask_rows.begin(), mask_rows.end());
    return img;
}

// Builds header, directory and images in that order. The offsets are worked out before any image
// is appended: with two images the first starts at 6 + 32 = 38.
Bytes make_ico(const std::vector<Bytes>& images)
{
    Bytes file;
    put16(file, 0);
    put16(file, 1);
    put16(file, images.size());
    std::size_t offset = 6 + 16 * images.size();
    for (const Bytes& img : images) {
        file.insert(file.end(), 8, 0);  // sizes, colours, planes, depth: the header inside counts
        put32(file, img.size());
        put32(file, offset);
        offset += img.size();
    }
    for (const Bytes& img : images)
        file.insert(file.end(), img.begin(), img.end());
    return file;
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

TEST(ReadIco, FourBitsLeftPixelInTheHighNibbleBottomRowFirst)
{
    // 2 x 2: top row red, green; bottom row blue, white. Rows are padded to 4 bytes.
    const Bytes rows = {0x23, 0, 0, 0, 0x01, 0, 0, 0};
    // No mask bit is set, so all four pixels must come out opaque.
    const Bytes mask = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<Rgba> palette = {kRed, kGreen, kBlue, kWhite};
    // The header's colour count stays 0, which the reader takes as a full table of 16; with four
    // entries it would look for the pixels in the wrong place.
    palette.resize(16, Rgba{0, 0, 0, 255});
    const auto pics = icons::read_ico(make_ico({make_image(2, 2, 4, palette, rows, mask)}));
    ASSERT_EQ(pics.size(), 1u);
    ASSERT_EQ(pics[0].width, 2);
    ASSERT_EQ(pics[0].height, 2);
    EXPECT_EQ(pics[0].at(0, 0), kRed);
    EXPECT_EQ(pics[0].at(1, 0), kGreen);
    EXPECT_EQ(pics[0].at(0, 1), kBlue);
    EXPECT_EQ(pics[0].at(1, 1), kWhite);
}

TEST(ReadIco, AndMaskBitMakesThePixelTransparent)
{
    // 3 x 1, one bit per pixel: mask 0b010 clears the middle pixel only.
    const Bytes rows = {0b10100000, 0, 0, 0};
    // The pixel bits 101 pick blue, red, blue, so the outer pixels also show that a clear mask bit
    // leaves them opaque.
    const Bytes mask = {0b01000000, 0, 0, 0};
    const auto pics = icons::read_ico(make_ico({make_image(3, 1, 1, {kRed, kBlue}, rows, mask)}));
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0].at(0, 0), kBlue);
    EXPECT_EQ(pics[0].at(1, 0).a, 0);
    EXPECT_EQ(pics[0].at(2, 0), kBlue);
}

TEST(ReadIco, EightBitsWithAShortColourTable)
{
    // Three indices and one byte of padding.
    const Bytes rows = {2, 0, 1, 0};
    const auto pics = icons::read_ico(make_ico({[&] {
        Bytes img = make_image(3, 1, 8, {kRed, kGreen, kBlue}, rows, {0, 0, 0, 0});
        // Puts the pixels at 40 + 3 * 4 = 52. With 0 here the reader would expect 256 entries and
        // find the image too short.
        img[32] = 3;  // biClrUsed
        return img;
    }()}));
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0].at(0, 0), kBlue);
    EXPECT_EQ(pics[0].at(1, 0), kRed);
    EXPECT_EQ(pics[0].at(2, 0), kGreen);
}

TEST(ReadIco, ThirtyTwoBitsTakeTheirAlphaAndIgnoreTheMask)
{
    const Bytes rows = {10, 20, 30, 128, 40, 50, 60, 0};  // blue, green, red, alpha
    // 0xC0 masks out both pixels. The first must keep alpha 128 all the same, and because that is
    // not 0 the mask is ignored for the whole image.
    const auto pics = icons::read_ico(make_ico({make_image(2, 1, 32, {}, rows, {0xC0, 0, 0, 0})}));
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0].at(0, 0), (Rgba{30, 20, 10, 128}));
    EXPECT_EQ(pics[0].at(1, 0), (Rgba{60, 50, 40, 0}));
}

TEST(ReadIco, EveryImageInTheFileOrder)
{
    // The two differ in size and colour, and the larger goes first, so a swapped or sorted result
    // would be noticed.
    const Bytes one = make_image(1, 1, 1, {kRed, kGreen}, {0, 0, 0, 0}, {0, 0, 0, 0});
    const Bytes two = make_image(2, 2, 1, {kRed, kGreen}, Bytes(8, 0xFF), Bytes(8, 0));
    const auto pics = icons::read_ico(make_ico({two, one}));
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0].width, 2);
    EXPECT_EQ(pics[0].at(1, 1), kGreen);
    EXPECT_EQ(pics[1].width, 1);
    EXPECT_EQ(pics[1].at(0, 0), kRed);
}

// make is a plain function pointer, so the lambdas in the table cannot capture anything.
struct BadFile {
    const char* name;
    Bytes (*make)();
};

// A valid file that most cases below damage in one spot. The image starts at byte 22 and has 40
// bytes of header, 8 of colours, 4 of pixels and 4 of mask: 78 bytes in all.
Bytes one_pixel()
{
    return make_ico({make_image(1, 1, 1, {kRed, kGreen}, {0, 0, 0, 0}, {0, 0, 0, 0})});
}

// An index of 22 + n is byte n of the image's own header. ImageCutShort leaves the directory
// alone, so the entry still claims 56 bytes where 55 remain.
const BadFile kBadFiles[] = {
    {"Empty", [] { return Bytes{}; }},
    {"Cursor", [] { Bytes f = one_pixel(); f[2] = 2; return f; }},
    {"NoImages", [] { Bytes f = one_pixel(); f[4] = 0; return f; }},
    {"DirectoryCutShort", [] { Bytes f = one_pixel(); f.resize(12); return f; }},
    {"ImageCutShort", [] { Bytes f = one_pixel(); f.resize(f.size() - 1); return f; }},
    {"Png", [] { Bytes f = one_pixel(); f[22] = 0x89; f[23] = 'P'; f[24] = 'N'; f[25] = 'G'; return f; }},
    {"Compressed", [] { Bytes f = one_pixel(); f[22 + 16] = 1; return f; }},
    {"TwentyFourBits", [] { Bytes f = one_pixel(); f[22 + 14] = 24; return f; }},
    {"OddDoubledHeight", [] { Bytes f = one_pixel(); f[22 + 8] = 3; return f; }},
    {"IndexPastTheColourTable", [] {
         // The single pixel is the high nibble of 0x50, index 5.
         Bytes img = make_image(1, 1, 4, {kRed, kGreen}, {0x50, 0, 0, 0}, {0, 0, 0, 0});
         img[32] = 2;  // biClrUsed: only two colours for index 5
         return make_ico({img});
     }},
};

class ReadIcoRefuses : public testing::TestWithParam<BadFile> {};

TEST_P(ReadIcoRefuses, File)
{
    EXPECT_THROW(icons::read_ico(GetParam().make()), std::runtime_error);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Bad, ReadIcoRefuses, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop's sizes are drawn from it, the 32 x 32 one untouched.
TEST(ReadIco, TheProgramsIconHoldsA32)
{
    // VL_RES_DIR has to be defined as a string literal, since it is joined to the file name at
    // compile time.
    std::ifstream in(VL_RES_DIR "/vintalume.ico", std::ios::binary);
    ASSERT_TRUE(in);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto pics = icons::read_ico(file);
    EXPECT_TRUE(std::any_of(pics.begin(), pics.end(), [](const auto& p) { return p.width == 32 && p.height == 32; }));
}

}  // namespace
