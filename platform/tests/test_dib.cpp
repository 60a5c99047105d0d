// The packed-DIB reader: every depth and row order it reads, and the bad
// data it must turn away without reading past the buffer.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/dib.h"
#include "resource_fixtures.h"

namespace vl {
namespace {

using test::Bytes;
using test::DibForm;

// A 16-entry palette of distinct colours, so a wrong index shows as a wrong colour.
std::vector<std::uint32_t> distinct_palette(std::size_t n)
{
    // The low 16 bits of the product do not repeat within 4096 entries and the XOR touches only
    // bits 20 and up, so the 2, 16 or 256 colours asked for here all differ. Counting from i + 1
    // keeps entry 0 from being black: entry 0 is 0x102030, and entry 1 is 0x204060 ^ 0x100000 =
    // 0x304060. The mask clears the top byte, since the tests compare 24-bit colours.
    std::vector<std::uint32_t> p;
    for (std::size_t i = 0; i < n; ++i)
        p.push_back(static_cast<std::uint32_t>(0x102030u * (i + 1) ^ (i << 20)) & 0xFFFFFFu);
    return p;
}

struct FormatCase {
    // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    std::string name;
    std::int32_t width;
    std::int32_t height;  // negative: top-down
    std::uint16_t bits;
    // Number of table entries: 1 << bits up to 8 bits, so every index pattern() yields has a
    // colour; 0 for 24 and 32 bits, whose pixels hold the colour themselves.
    std::size_t palette;
};

class DibFormats : public testing::TestWithParam<FormatCase> {};

// Pixel values that differ between neighbours and between rows, within the depth.
std::uint32_t pattern(std::int32_t x, std::int32_t y, std::uint16_t bits)
{
    // Both factors are odd, so even at 1 bit a step in x or y flips the value and gives a
    // checkerboard. At 4 bits, pixel (2, 1) is 14 + 13 + 1 = 28, and 28 % 16 = 12.
    const std::uint32_t v = static_cast<std::uint32_t>(x * 7 + y * 13 + 1);
    if (bits <= 8)
        return v % (1u << bits);
    // Spreads the value over three bytes with unequal factors, so that swapped channels show: v =
    // 1 gives 0x050301. The top byte stays 0 at 32 bits too, because rgb_at is compared with this
    // value as it is.
    return (v * 0x00050301u) & 0xFFFFFFu;
}

// Encodes a known pattern with make_dib and reads it back three ways: by colour, by single index
// and by a whole row of indices.
TEST_P(DibFormats, DecodesEveryPixel)
{
    const FormatCase& c = GetParam();
    const std::int32_t rows = c.height < 0 ? -c.height : c.height;
    DibForm s;
    s.width = c.width;
    s.height = c.height;
    s.bit_count = c.bits;
    s.palette = distinct_palette(c.palette);
    // Pixels are listed from the top row down whatever the sign of the height, and are read back
    // below in the same order. The stored row order thus must not show in what rgb_at returns.
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < c.width; ++x)
            s.pixels.push_back(pattern(x, y, c.bits));
    const Bytes b = test::make_dib(s);

    const std::optional<Dib> dib = read_dib(b);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->width, c.width);
    EXPECT_EQ(dib->height, rows);
    EXPECT_EQ(dib->top_down, c.height < 0);
    // Rows are padded to four bytes: 13 pixels at 1 bit need 2 bytes and take 4, while 33 pixels
    // need 5 and take 8.
    EXPECT_EQ(dib->stride, test::stride_of(c.width, c.bits));
    EXPECT_EQ(dib->end, b.size());
    // One byte for each pixel whatever the depth. It is reused for every row, so indices() has to
    // overwrite all of it.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width));
    for (std::int32_t y = 0; y < rows; ++y) {
        if (c.bits <= 8)
            dib->indices(y, row);
        for (std::int32_t x = 0; x < c.width; ++x) {
            const std::uint32_t v = pattern(x, y, c.bits);
            // Up to 8 bits the pattern value is an index and the colour comes from the table;
            // above that it is the colour.
            const std::uint32_t want = c.bits <= 8 ? s.palette[v] : v;
            ASSERT_EQ(dib->rgb_at(x, y), want) << "at (" << x << ", " << y << ")";
            if (c.bits <= 8) {
                ASSERT_EQ(dib->index_at(x, y), v) << "at (" << x << ", " << y << ")";
                ASSERT_EQ(row[static_cast<std::size_t>(x)], v) << "the row's indices at (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, DibFormats,
                         testing::Values(
                             // Odd widths make rows end inside a byte or need padding to a word.
                             FormatCase{"bpp1_bottom_up", 13, 3, 1, 2}, FormatCase{"bpp1_top_down", 33, -2, 1, 2},
                             FormatCase{"bpp4_bottom_up", 5, 4, 4, 16}, FormatCase{"bpp4_top_down", 9, -3, 4, 16},
                             FormatCase{"bpp8_bottom_up", 3, 5, 8, 256}, FormatCase{"bpp8_top_down", 6, -2, 8, 256},
                             FormatCase{"bpp24_bottom_up", 3, 3, 24, 0}, FormatCase{"bpp24_top_down", 5, -2, 24, 0},
                             FormatCase{"bpp32_bottom_up", 2, 3, 32, 0}, FormatCase{"bpp32_top_down", 4, -4, 32, 0}),
                         [](const testing::TestParamInfo<FormatCase>& i) { return i.param.name; });

// The bytes are written out here rather than by make_dib, so a mistake that the writer and the
// reader share cannot cancel out.
TEST(Dib, HandMadeBottomUpMonochrome)
{
    // 2 x 2, black then white in the table; bottom row stored first.
    const unsigned char raw[] = {
        40,   0, 0, 0, 2,   0,   0,   0, 2, 0, 0, 0, 1, 0, 1, 0,  // size, width, height, planes, depth
        0,    0, 0, 0, 8,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  // BI_RGB, image size, resolution
        0,    0, 0, 0, 0,   0,   0,   0,                          // colours used, important
        0,    0, 0, 0, 255, 255, 255, 0,                          // black, white
        0x40, 0, 0, 0,                                            // bottom row: 0 1
        0x80, 0, 0, 0,                                            // top row:    1 0
    };
    const std::optional<Dib> dib = read_dib(std::as_bytes(std::span(raw)));
    ASSERT_TRUE(dib);
    // Row 0 is the one stored last, 0x80. Its highest bit is the leftmost pixel, so (0, 0) has
    // index 1, which is white.
    EXPECT_EQ(dib->rgb_at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dib->rgb_at(1, 0), 0x000000u);
    EXPECT_EQ(dib->rgb_at(0, 1), 0x000000u);
    EXPECT_EQ(dib->rgb_at(1, 1), 0xFFFFFFu);
}

// Where the colour table ends and the pixels start, as the header says it.
struct TableCase {
    std::string name;
    DibForm form;                               // one row
    std::vector<std::uint32_t> want;            // the row's colours
    // Left unset, the entry count is not checked.
    std::optional<std::size_t> palette_size{};  // the entries read, where the case is about them
};

class DibColourTable : public testing::TestWithParam<TableCase> {};

TEST_P(DibColourTable, PixelsStartAfterIt)
{
    const TableCase& c = GetParam();
    const Bytes b = test::make_dib(c.form);
    const std::optional<Dib> dib = read_dib(b);
    ASSERT_TRUE(dib);
    if (c.palette_size) {
        EXPECT_EQ(dib->palette_size, *c.palette_size);
    }
    for (std::size_t x = 0; x < c.want.size(); ++x)
        EXPECT_EQ(dib->rgb_at(static_cast<std::int32_t>(x), 0), c.want[x]) << "at x " << x;
}

// Builds a picture as wide as the number of pixels given. A clr_used of 0 stands for the full
// table of the depth.
DibForm row_form(std::uint16_t bits, std::vector<std::uint32_t> palette, std::vector<std::uint32_t> pixels,
                 std::uint32_t clr_used = 0, std::uint32_t header_size = 40)
{
    DibForm s;
    // Has to come before pixels is moved from below, or the width could be lost.
    s.width = static_cast<std::int32_t>(pixels.size());
    s.bit_count = bits;
    s.palette = std::move(palette);
    s.pixels = std::move(pixels);
    s.clr_used = clr_used;
    s.header_size = header_size;
    return s;
}

// Pixel offsets in these cases: two entries after a 40-byte header put them at 40 + 2 * 4 = 48,
// not at 40 + 1024; three unused entries before 24-bit pixels put them at 52; a 124-byte header
// with two entries puts them at 132.
INSTANTIATE_TEST_SUITE_P(
    , DibColourTable,
    testing::Values(
        // A short table moves the pixels up, and indices past it read as black.
        TableCase{"short_table_blacks_out_larger_indices",
                  row_form(8, {0x112233, 0x445566}, {0, 1, 2, 255}, 2),
                  {0x112233, 0x445566, 0, 0},
                  2},
        TableCase{"true_colour_skips_an_optional_table", row_form(24, {1, 2, 3}, {0xABCDEF}, 3), {0xABCDEF}},
        TableCase{"larger_header_puts_the_table_after_it",
                  row_form(1, {0x00FF00, 0x0000FF}, {1, 0}, 0, 124),
                  {0x0000FF, 0x00FF00}}),
    [](const testing::TestParamInfo<TableCase>& i) { return i.param.name; });

TEST(Dib, TrailingBytesAreIgnoredAndImageSizeIsNotTrusted)
{
    DibForm s;
    s.width = 2;
    s.palette = distinct_palette(256);
    s.pixels = {7, 9};
    Bytes b = test::make_dib(s);
    // With the image size field at 0, the end can only come from the width, height and depth.
    test::set32(b, test::bih::size_image, 0);
    b.resize(b.size() + 5, std::byte{0xEE});
    const std::optional<Dib> dib = read_dib(b);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->end, b.size() - 5);
    EXPECT_EQ(dib->rgb_at(1, 0), s.palette[9]);
}

// A valid 8-bit 4 x 2 picture that each bad case spoils in one way.
Bytes valid_8bit()
{
    // The bad cases count on this layout: a 40-byte header, 256 * 4 = 1024 bytes of table and two
    // rows of 4 bytes without padding, 1072 in all.
    DibForm s;
    s.width = 4;
    s.height = 2;
    s.palette = distinct_palette(256);
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    return test::make_dib(s);
}

struct BadCase {
    std::string name;
    // Edits the valid picture in place and may shorten it.
    std::function<void(Bytes&)> spoil;
    DibLayout layout = DibLayout::plain;
};

class DibRejects : public testing::TestWithParam<BadCase> {};

TEST_P(DibRejects, BadData)
{
    Bytes b = valid_8bit();
    GetParam().spoil(b);
    // An exact-size heap copy, so the address sanitiser sees any read past the end.
    const Bytes exact(b.begin(), b.end());
    EXPECT_FALSE(read_dib(exact, GetParam().layout));
}

using namespace test::bih;
// The lambdas made by these helpers capture by value, because they run long after the helper has
// returned, when the test case does.
auto set32_at(std::size_t at, std::uint32_t v)
{
    return [=](Bytes& b) { test::set32(b, at, v); };
}
auto set16_at(std::size_t at, std::uint32_t v)
{
    return [=](Bytes& b) { test::set16(b, at, v); };
}
auto truncate_to(std::size_t n)
{
    return [=](Bytes& b) { b.resize(n); };
}

// Several values probe arithmetic as well as limits: 0x80000000 has no positive counterpart in 32
// bits, and 0xFFFFFFF0 plus a small offset wraps round. With height 3 the rows need 12 bytes where
// 8 are stored.
INSTANTIATE_TEST_SUITE_P(
    , DibRejects,
    testing::Values(BadCase{"empty", truncate_to(0)}, BadCase{"header_cut", truncate_to(39)},
                    BadCase{"colour_table_cut", truncate_to(40 + 1023)},
                    BadCase{"last_row_cut", truncate_to(40 + 1024 + 8 - 1)},
                    BadCase{"pixels_missing", truncate_to(40 + 1024)}, BadCase{"core_header", set32_at(size, 12)},
                    BadCase{"header_past_end", set32_at(size, 0xFFFFFFF0u)}, BadCase{"two_planes", set16_at(planes, 2)},
                    BadCase{"depth_0", set16_at(bit_count, 0)}, BadCase{"depth_2", set16_at(bit_count, 2)},
                    BadCase{"depth_16", set16_at(bit_count, 16)}, BadCase{"depth_64", set16_at(bit_count, 64)},
                    BadCase{"rle8", set32_at(compression, 1)}, BadCase{"bitfields", set32_at(compression, 3)},
                    BadCase{"jpeg", set32_at(compression, 4)}, BadCase{"width_0", set32_at(width, 0)},
                    BadCase{"width_negative", set32_at(width, 0xFFFFFFFCu)},
                    BadCase{"width_absurd", set32_at(width, 0x7FFFFFFFu)},
                    BadCase{"width_just_too_large", set32_at(width, kMaxDibDimension + 1)},
                    BadCase{"height_0", set32_at(height, 0)}, BadCase{"height_int_min", set32_at(height, 0x80000000u)},
                    BadCase{"height_absurd", set32_at(height, 0x7FFFFFFFu)},
                    BadCase{"height_top_down_absurd", set32_at(height, static_cast<std::uint32_t>(-100000))},
                    BadCase{"rows_past_end", set32_at(height, 3)},
                    BadCase{"legal_size_far_past_end",
                            [](Bytes& b) {
                                // Both sides sit at the limit, not over it, so the short buffer is
                                // what must turn this one away. At 32 bits with clr_used 0 there
                                // is no table to fail on first.
                                test::set32(b, width, kMaxDibDimension);
                                test::set32(b, height, kMaxDibDimension);
                                test::set16(b, bit_count, 32);
                                test::set32(b, clr_used, 0);
                            }},
                    BadCase{"more_colours_than_depth", set32_at(clr_used, 257)},
                    BadCase{"colours_used_huge", set32_at(clr_used, 0xFFFFFFFFu)},
                    BadCase{"true_colour_table_past_end",
                            [](Bytes& b) {
                                test::set16(b, bit_count, 24);
                                // 0x40000000 entries of 4 bytes make 2^32, which is 0 in 32-bit
                                // arithmetic and would seem to fit. The two 24-bit rows need only
                                // 24 bytes, so without the table the picture would fit the buffer.
                                test::set32(b, clr_used, 0x40000000u);
                            }},
                    BadCase{"icon_odd_height", set32_at(height, 1), DibLayout::icon},
                    BadCase{"icon_top_down", set32_at(height, static_cast<std::uint32_t>(-2)), DibLayout::icon}),
    [](const testing::TestParamInfo<BadCase>& i) { return i.param.name; });

TEST(Dib, IconLayoutHalvesTheHeight)
{
    Bytes b = valid_8bit();
    // The buffer ends after the colour rows, so this also shows that the reader accepts an icon
    // whose mask rows are absent and puts the end right after the colour rows.
    test::set32(b, height, 4);  // two colour rows, and the two mask rows would follow
    const std::optional<Dib> dib = read_dib(b, DibLayout::icon);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->height, 2);
    EXPECT_EQ(dib->end, b.size());
}

}  // namespace
}  // namespace vl
