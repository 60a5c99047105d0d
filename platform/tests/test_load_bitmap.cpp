// LoadBitmapA over hand-made modules: colour DIBs become display-format
// bitmaps with exact pixels, 1-bit DIBs stay monochrome with their colour
// table's meaning kept, and anything missing or malformed gives NULL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/objects.h"
#include "resource_fixtures.h"
#include "vl/resources.h"

namespace vl {
namespace {

using test::Bytes;
using test::DibForm;

bool mono_bit(const PixelView& s, int x, int y)
{
    return ((std::to_integer<unsigned>(s.row(y)[static_cast<std::size_t>(x) / 8]) >> (7 - x % 8)) & 1u) != 0;
}

// Ten pixels a row, two rows, top row first, as indices into the colour table.
const std::vector<std::uint32_t> kMaskIndices = {0, 1, 1, 0, 0, 0, 1, 1, 1, 0,  //
                                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};

class LoadBitmap : public testing::Test {
protected:
    Bytes eight_bit, true_colour, four_bit, mask_black_first, mask_white_first, grey_mono, spoiled;
    std::vector<ResourceEntry> entries;
    HMODULE module = nullptr;
    std::vector<HBITMAP> loaded;

    void SetUp() override
    {
        DibForm s;  // 3 x 2, bottom-up
        s.width = 3;
        s.height = 2;
        s.palette.assign(256, 0);
        s.palette[1] = 0xFFFFFF;
        s.palette[2] = 0xF6DAB3;
        s.palette[200] = 0x123456;
        s.pixels = {1, 2, 200, 200, 0, 1};
        eight_bit = test::make_dib(s);

        DibForm t;  // 2 x 2, top-down
        t.width = 2;
        t.height = -2;
        t.bit_count = 24;
        t.pixels = {0xFFFFFF, 0x010203, 0xFFFFFE, 0x000000};
        true_colour = test::make_dib(t);

        DibForm f;
        f.width = 3;
        f.bit_count = 4;
        f.palette.assign(16, 0x0000FF);
        f.palette[15] = 0xFFFFFF;
        f.palette[3] = 0x808000;
        f.pixels = {15, 3, 0};
        four_bit = test::make_dib(f);

        DibForm m;
        m.width = 10;
        m.height = 2;
        m.bit_count = 1;
        m.pixels = kMaskIndices;
        m.palette = {0x000000, 0xFFFFFF};
        mask_black_first = test::make_dib(m);
        m.palette = {0xFFFFFF, 0x000000};  // same bits, opposite colours
        mask_white_first = test::make_dib(m);
        m.palette = {0x202020, 0xC0C0C0};  // dark and light grey
        grey_mono = test::make_dib(m);

        spoiled = eight_bit;
        spoiled.pop_back();  // the last stored row cut short

        entries = {
            {kRtBitmap, std::uint16_t{101}, kLangEnUs, eight_bit},
            {kRtBitmap, std::uint16_t{102}, kLangEnUs, mask_black_first},
            {kRtBitmap, std::uint16_t{103}, kLangEnUs, true_colour},
            {kRtBitmap, std::uint16_t{104}, kLangEnUs, mask_white_first},
            {kRtBitmap, std::uint16_t{106}, kLangEnUs, four_bit},
            {kRtBitmap, std::uint16_t{107}, kLangEnUs, spoiled},
            {kRtBitmap, std::uint16_t{108}, kLangEnUs, grey_mono},
            {kRtBitmap, "NAMED", kLangEnUs, four_bit},
            {"WAVE", std::uint16_t{109}, kLangEnUs, eight_bit},  // a DIB, but not a bitmap resource
        };
        module = register_module(entries);
    }

    void TearDown() override
    {
        for (HBITMAP h : loaded)
            DeleteObject(h);
        unregister_module(module);
    }

    // Loads and checks size and format; the surface to read pixels from.
    PixelView load(LPCSTR name, int w, int h, PixelFormat format)
    {
        const HBITMAP bm = LoadBitmapA(module, name);
        EXPECT_NE(bm, nullptr);
        if (bm == nullptr)
            return {};
        loaded.push_back(bm);
        const std::optional<PixelView> s = bitmap_surface(bm);
        EXPECT_TRUE(s);
        if (!s)
            return {};
        EXPECT_EQ(s->width, w);
        EXPECT_EQ(s->height, h);
        EXPECT_EQ(s->format, format);
        return *s;
    }
};

// A colour DIB loaded by number or by name: its pixels in the display's
// format, where white has every bit set and other colours are 0x00RRGGBB.
struct ColourCase {
    std::string name;
    LPCSTR id;
    int width, height;
    std::vector<std::uint32_t> want;  // top row first
};

class LoadColourBitmap : public LoadBitmap, public testing::WithParamInterface<ColourCase> {};

TEST_P(LoadColourBitmap, BecomesDisplayPixels)
{
    const ColourCase& c = GetParam();
    const PixelView s = load(c.id, c.width, c.height, PixelFormat::Xrgb32);
    ASSERT_NE(s.pixels, nullptr);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(s.row32(y)[x], c.want[static_cast<std::size_t>(y * c.width + x)]) << "at " << x << "," << y;
}

const std::vector<std::uint32_t> kFourBitRow = {0xFFFFFFFFu, 0x00808000u, 0x000000FFu};

INSTANTIATE_TEST_SUITE_P(
    , LoadColourBitmap,
    testing::Values(
        ColourCase{"eight_bit",
                   MAKEINTRESOURCEA(101),
                   3,
                   2,
                   {0xFFFFFFFFu, 0x00F6DAB3u, 0x00123456u, 0x00123456u, 0x00000000u, 0xFFFFFFFFu}},
        // One short of white is an ordinary colour.
        ColourCase{
            "top_down_true_colour", MAKEINTRESOURCEA(103), 2, 2, {0xFFFFFFFFu, 0x00010203u, 0x00FFFFFEu, 0x00000000u}},
        ColourCase{"four_bit", MAKEINTRESOURCEA(106), 3, 1, kFourBitRow},
        ColourCase{"four_bit_by_name", "NAMED", 3, 1, kFourBitRow},
        ColourCase{"four_bit_by_name_in_lower_case", "named", 3, 1, kFourBitRow},
        ColourCase{"four_bit_by_number_in_a_string", "#106", 3, 1, kFourBitRow}),
    [](const testing::TestParamInfo<ColourCase>& i) { return i.param.name; });

TEST_F(LoadBitmap, OneBitStaysMonochromeWithWhiteAsOne)
{
    struct Case {
        std::string name;
        WORD id;
        bool white_index;  // the index whose colour is white (or the lighter one)
    };
    for (const Case& c : {Case{"black_first", 102, 1}, Case{"white_first", 104, 0}, Case{"greys", 108, 1}}) {
        const PixelView s = load(MAKEINTRESOURCEA(c.id), 10, 2, PixelFormat::Mono1);
        ASSERT_NE(s.pixels, nullptr) << c.name;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool white = (kMaskIndices[y * 10 + x] == 1) == c.white_index;
                EXPECT_EQ(mono_bit(s, x, y), white) << c.name << " at " << x << "," << y;
            }
            // Bits past the width stay zero.
            EXPECT_EQ(std::to_integer<unsigned>(s.row(y)[1]) & 0x3Fu, 0u) << c.name;
        }
    }
}

TEST_F(LoadBitmap, NothingToLoadGivesNull)
{
    struct Case {
        std::string name;
        HMODULE module;
        LPCSTR id;
    };
    const Case cases[] = {
        {"missing_id", module, MAKEINTRESOURCEA(110)},
        {"truncated_dib", module, MAKEINTRESOURCEA(107)},
        {"other_type", module, MAKEINTRESOURCEA(109)},
        {"name_not_number", module, "101"},
        {"null_module", nullptr, MAKEINTRESOURCEA(101)},
        {"unknown_module", reinterpret_cast<HMODULE>(std::uintptr_t{0x7FF00000}), MAKEINTRESOURCEA(101)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadBitmapA(c.module, c.id), nullptr) << c.name;
}

TEST_F(LoadBitmap, EachLoadIsANewBitmap)
{
    const HBITMAP a = LoadBitmapA(module, MAKEINTRESOURCEA(101));
    const HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCEA(101));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(DeleteObject(a), TRUE);
    EXPECT_TRUE(bitmap_surface(b));
    EXPECT_EQ(DeleteObject(b), TRUE);
}

}  // namespace
}  // namespace vl
