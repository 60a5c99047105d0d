// The native program's resource table against the files in res/: the six
// resources with their sizes and bytes, and the bitmaps as LoadBitmapA gives
// them, compared with the tests' own reader of the stored layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "res/resource.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/resources.h"

namespace {

using Bytes = std::vector<std::byte>;

Bytes read_asset(const std::string& name)
{
    std::ifstream in(std::string(VL_SOURCE_DIR) + "/res/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes out(chars.size());
    std::memcpy(out.data(), chars.data(), chars.size());
    return out;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t n)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

Bytes bytes_of(const vl::ResourceEntry& e)
{
    return Bytes(e.bytes.begin(), e.bytes.end());
}

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::to_integer<std::uint32_t>(b[at + i]);
    return v;
}

TEST(ProgramResourceTable, HoldsExactlyTheSixResources)
{
    struct Want {
        std::string name;
        vl::ResourceName type;
        std::uint16_t id;
        std::size_t size;
    };
    const Want wants[] = {
        {"frame strip", vl::kRtBitmap, IDB_FRAME_STRIP, 449064},
        {"frame mask", vl::kRtBitmap, IDB_FRAME_MASK, 56048},
        {"backdrop", vl::kRtBitmap, IDB_BACKDROP, 121064},
        {"loop sound", "WAVE", IDR_LOOP_SOUND, 29376},
        {"icon image", vl::kRtIcon, 1, 744},
        {"icon group", vl::kRtGroupIcon, IDI_MAIN_ICON, 20},
    };
    const std::span<const vl::ResourceEntry> table = vl_program_resources();
    ASSERT_EQ(table.size(), std::size(wants));
    for (const Want& w : wants) {
        int matches = 0;
        for (const vl::ResourceEntry& e : table) {
            if (e.type == w.type && e.id == vl::ResourceName(w.id)) {
                ++matches;
                EXPECT_EQ(e.bytes.size(), w.size) << w.name;
                EXPECT_EQ(e.language, 1033) << w.name;
            }
        }
        EXPECT_EQ(matches, 1) << w.name;
    }
    for (const vl::ResourceEntry& e : table)
        EXPECT_FALSE(e.id.is_number() && e.id.number == 104) << "there is no resource 104";
}

TEST(ProgramResourceTable, BytesAreTheFilesInResourceForm)
{
    const HMODULE module = vl::register_module(vl_program_resources());
    auto entry = [&](vl::ResourceName type, std::uint16_t id) {
        const vl::ResourceEntry* e = vl::find_resource(module, type, id);
        EXPECT_NE(e, nullptr) << id;
        return e ? bytes_of(*e) : Bytes{};
    };
    // A bitmap resource is its file without the 14-byte file header.
    for (const auto& [file, id] :
         {std::pair{"frame_strip.bmp", IDB_FRAME_STRIP}, std::pair{"frame_mask.bmp", IDB_FRAME_MASK},
          std::pair{"backdrop.bmp", IDB_BACKDROP}}) {
        const Bytes f = read_asset(file);
        ASSERT_GT(f.size(), 14u);
        EXPECT_EQ(entry(vl::kRtBitmap, static_cast<std::uint16_t>(id)), slice(f, 14, f.size() - 14)) << file;
    }
    EXPECT_EQ(entry("WAVE", IDR_LOOP_SOUND), read_asset("loop.wav"));

    // The .ico's one image, at the offset its directory entry gives; the group
    // is the directory with the image's id in place of that offset.
    const Bytes ico = read_asset("vintalume.ico");
    ASSERT_GE(ico.size(), 22u);
    const std::uint32_t image_size = le32(ico, 14);
    const std::uint32_t image_offset = le32(ico, 18);
    ASSERT_LE(std::size_t{image_offset} + image_size, ico.size());
    EXPECT_EQ(entry(vl::kRtIcon, 1), slice(ico, image_offset, image_size));
    Bytes group = slice(ico, 0, 18);
    group.push_back(std::byte{1});
    group.push_back(std::byte{0});
    EXPECT_EQ(entry(vl::kRtGroupIcon, IDI_MAIN_ICON), group);
    vl::unregister_module(module);
}

// Loads bitmaps from the program's module and reads them back the way the
// program uses them: blitted into a window and read off the window.
class ProgramBitmaps : public testing::Test {
protected:
    void SetUp() override
    {
        // Windows as tall as the frame strip: a screen that allows them.
        vl::headless::install({.work_area = RECT{0, 0, 1920, 1600}});
        module = vl::register_module(vl_program_resources());
    }
    void TearDown() override { vl::unregister_module(module); }

    // The bitmap's pixels (0xRRGGBB, top row first) as a SRCCOPY into a
    // window whose DC has the given text and background colours.
    std::vector<std::uint32_t> read_back(HBITMAP bm, int w, int h, COLORREF text = RGB(0, 0, 0),
                                         COLORREF bk = RGB(255, 255, 255))
    {
        const HWND hwnd = vl::headless::create_test_window(w, h);
        EXPECT_NE(hwnd, nullptr);
        const HDC hdc = GetDC(hwnd);
        const HDC mem = CreateCompatibleDC(hdc);
        const HGDIOBJ prev = SelectObject(mem, bm);
        SetTextColor(hdc, text);
        SetBkColor(hdc, bk);
        EXPECT_EQ(BitBlt(hdc, 0, 0, w, h, mem, 0, 0, SRCCOPY), TRUE);
        SelectObject(mem, prev);
        DeleteDC(mem);
        std::vector<std::uint32_t> out;
        const auto px = vl::headless::window_pixels(hwnd);
        EXPECT_TRUE(px);
        if (px) {
            EXPECT_EQ(px->width, w);
            EXPECT_EQ(px->height, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out.push_back(px->at(x, y) & 0xFFFFFF);
        }
        DestroyWindow(hwnd);
        return out;
    }

    HMODULE module = nullptr;
};

test_support::BmpFile read_asset_bmp(const std::string& name)
{
    return test_support::BmpFile(std::string(VL_SOURCE_DIR) + "/res/" + name);
}

TEST_F(ProgramBitmaps, EightBitPicturesLoadWithTheirExactPaletteColours)
{
    struct Case {
        std::string file;
        WORD id;
        int w, h;
    };
    for (const Case& c :
         {Case{"frame_strip.bmp", IDB_FRAME_STRIP, 320, 1400}, Case{"backdrop.bmp", IDB_BACKDROP, 600, 200}}) {
        const HBITMAP bm = LoadBitmapA(module, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bm, nullptr) << c.file;
        const std::vector<std::uint32_t> got = read_back(bm, c.w, c.h);
        const test_support::BmpFile file = read_asset_bmp(c.file);
        ASSERT_EQ(file.width, c.w) << c.file;
        ASSERT_EQ(file.height, c.h) << c.file;
        const std::vector<std::uint32_t>& want = file.rgb();
        // Not a picture of one colour, which would hide a wrong index.
        ASSERT_NE(std::count(want.begin(), want.end(), want[0]), static_cast<std::ptrdiff_t>(want.size()));
        ASSERT_EQ(got.size(), want.size()) << c.file;
        std::size_t wrong = 0, first_wrong = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] != want[i] && wrong++ == 0)
                first_wrong = i;
        }
        EXPECT_EQ(wrong, 0u) << c.file << ": first at (" << first_wrong % c.w << ", " << first_wrong / c.w << ")";
        EXPECT_EQ(DeleteObject(bm), TRUE);
    }
}

TEST_F(ProgramBitmaps, MaskStaysMonochromeWithZeroAsFigure)
{
    const HBITMAP bm = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_FRAME_MASK));
    ASSERT_NE(bm, nullptr);
    // A 1-bit source takes the destination's text colour for 0 bits and its
    // background colour for 1 bits; a colour bitmap would ignore both.
    const COLORREF figure = RGB(0x12, 0x34, 0x56);
    const COLORREF clear = RGB(0xAB, 0xCD, 0xEF);
    const std::vector<std::uint32_t> got = read_back(bm, 320, 1400, figure, clear);
    const test_support::BmpFile file = read_asset_bmp("frame_mask.bmp");
    ASSERT_EQ(file.bits, 1);
    ASSERT_EQ(file.width, 320);
    ASSERT_EQ(file.height, 1400);
    // The file's table lists black, then white.
    ASSERT_EQ(file.colour(0), (std::array<int, 3>{0, 0, 0}));
    ASSERT_EQ(file.colour(1), (std::array<int, 3>{255, 255, 255}));
    std::size_t figure_pixels = 0, wrong = 0;
    for (int y = 0; y < 1400; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool bit = file.index(x, y) == 1;
            const std::uint32_t expect = bit ? 0xABCDEFu : 0x123456u;
            if (got[std::size_t(y) * 320 + x] != expect)
                ++wrong;
            figure_pixels += !bit;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(figure_pixels, 0u);
    EXPECT_EQ(DeleteObject(bm), TRUE);
}

TEST_F(ProgramBitmaps, NoBitmap104)
{
    EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCEA(104)), nullptr);
}

}  // namespace
