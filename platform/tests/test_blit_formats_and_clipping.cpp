// BitBlt across pixel formats (monochrome expansion and reduction), clipping
// at every edge, and a DC blitted onto itself.
#include "blit_fixture.h"

#include <climits>
#include <string>
#include <vector>

namespace blit_test {
namespace {

// ---------------------------------------------------------------- monochrome expansion and reduction

// Every bit offset into the source, so each way a group of bits can
// straddle bytes is taken, over a width that runs the 32-pixel loop, the
// eight-pixel loop and a tail.
TEST(Blit, MonoSourceAtEveryBitOffset)
{
    for_each_implementation([] {
        const std::string bits = "1011001110001011110100101101001110010110100111010001101100101110";
        for (int x1 = 0; x1 < 16; ++x1) {
            const int w = 45;
            Pair p(make32(w, 1, 0x00123456u), make_mono({bits}));
            ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, w, 1, p.hdcSrc, x1, 0, SRCCOPY));
            Pixels want;
            for (int x = 0; x < w; ++x)
                want.push_back(bits[static_cast<std::size_t>(x1 + x)] == '1' ? kWhite : 0u);
            EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want) << "source x " << x1;
        }
    });
}

TEST(Blit, MonoSourceIntoAnOffsetDestination)
{
    const std::string bits = "110100101110001011";
    Pair p(make32(25, 2, 0x00123456u), make_mono({bits, bits}));
    ASSERT_TRUE(BitBlt(p.hdcDst, 5, 1, 18, 1, p.hdcSrc, 0, 1, SRCAND));
    for (int x = 0; x < 25; ++x) {
        const bool inside = x >= 5 && x < 23;
        const std::uint32_t want = inside && bits[static_cast<std::size_t>(x - 5)] == '0' ? 0u : 0x00123456u;
        EXPECT_EQ(*diag::bitmap_pixel(p.hbmDst, x, 1), want) << "x " << x;
        EXPECT_EQ(*diag::bitmap_pixel(p.hbmDst, x, 0), 0x00123456u) << "x " << x;
    }
}

// A colour source into a mono destination: a pixel of the source DC's
// background colour becomes 1, any other 0.
TEST(Blit, ColourOntoMonoMatchesTheSourceBackgroundColour)
{
    const Pixels s = {kWhite, 0x00000000u, 0x000A141Eu, 0x00FEFFFFu, 0x000A141Eu,
                      kWhite, 0x00808080u, 0x000A141Fu, 0x000A141Eu};
    struct Case {
        COLORREF src_bk;
        Pixels want;
    };
    for (const Case& c : {Case{RGB(255, 255, 255), {1, 0, 0, 0, 0, 1, 0, 0, 0}},
                          Case{RGB(0x0A, 0x14, 0x1E), {0, 0, 1, 0, 1, 0, 0, 0, 1}}}) {
        Pair p(make_mono({"000000000"}), make32(9, 1, s));
        SetBkColor(p.hdcSrc, c.src_bk);
        SetBkColor(p.hdcDst, RGB(1, 1, 1));  // the destination's colour plays no part
        ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 9, 1, p.hdcSrc, 0, 0, SRCCOPY));
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), c.want) << "source bk " << c.src_bk;
    }
}

TEST(Blit, SourceDcWithTheDefaultBitmapGivesOnePixelOfTextColour)
{
    Pair p(make32(3, 3, 0x00123456u), nullptr);  // the source DC keeps its 1x1 default bitmap
    SetTextColor(p.hdcDst, RGB(0x10, 0x20, 0x30));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 3, p.hdcSrc, 0, 0, SRCCOPY));
    Pixels want(9, 0x00123456u);
    want[0] = 0x00102030u;
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

// A bitmap that failed to load is a null handle: selecting it fails, so the
// source DC keeps its 1x1 default bitmap and only one pixel is combined.
TEST(Blit, NullBitmapSelectionLeavesTheDefaultBitmapAsTheSource)
{
    Pair p(make32(3, 2, 0x00123456u), nullptr);
    const HGDIOBJ prev = SelectObject(p.hdcSrc, nullptr);
    EXPECT_EQ(prev, nullptr);
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 2, p.hdcSrc, 0, 0, SRCAND));
    EXPECT_EQ(SelectObject(p.hdcSrc, prev), nullptr);
    EXPECT_EQ(diag::selected_bitmap(p.hdcSrc), diag::default_bitmap());
    Pixels want(6, 0x00123456u);
    want[0] = 0u;  // the default bitmap's one 0 bit, as the text colour black
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

// ---------------------------------------------------------------- clipping

struct ClipCase {
    const char* name;
    int x, y, cx, cy, x1, y1;
};

class Clip : public testing::TestWithParam<ClipCase> {};

constexpr int kSrcW = 6, kSrcH = 5, kDstW = 7, kDstH = 6;
constexpr std::uint32_t kUntouched = 0x00ABCDEFu;

std::uint32_t src_pixel(int x, int y)
{
    return 0x00010000u * static_cast<std::uint32_t>(x + 1) + static_cast<std::uint32_t>(y + 1);
}

// The destination after a copy, written from the rules: a pixel changes when
// it is inside the destination rectangle and its source pixel exists.
Pixels expected_copy(const ClipCase& c)
{
    Pixels out;
    for (int y = 0; y < kDstH; ++y)
        for (int x = 0; x < kDstW; ++x) {
            const long long rx = x - static_cast<long long>(c.x), ry = y - static_cast<long long>(c.y);
            const long long sx = rx + c.x1, sy = ry + c.y1;
            const bool in_rect = rx >= 0 && ry >= 0 && rx < c.cx && ry < c.cy;
            const bool in_src = sx >= 0 && sy >= 0 && sx < kSrcW && sy < kSrcH;
            out.push_back(in_rect && in_src ? src_pixel(static_cast<int>(sx), static_cast<int>(sy)) : kUntouched);
        }
    return out;
}

TEST_P(Clip, CopiesOnlyWhereDestinationAndSourceBothExist)
{
    const ClipCase& c = GetParam();
    Pixels s;
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x)
            s.push_back(src_pixel(x, y));
    Pair p(make32(kDstW, kDstH, kUntouched), make32(kSrcW, kSrcH, s));
    EXPECT_TRUE(BitBlt(p.hdcDst, c.x, c.y, c.cx, c.cy, p.hdcSrc, c.x1, c.y1, SRCCOPY));
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), expected_copy(c));
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, Clip,
    testing::Values(ClipCase{"Inside", 1, 1, 3, 2, 2, 1}, ClipCase{"LeftEdge", -2, 1, 4, 3, 0, 0},
                    ClipCase{"TopEdge", 1, -3, 3, 5, 0, 0}, ClipCase{"RightEdge", 5, 0, 4, 3, 0, 0},
                    ClipCase{"BottomEdge", 0, 4, 3, 9, 0, 0}, ClipCase{"EveryEdge", -1, -1, 20, 20, 0, 0},
                    ClipCase{"SourceLeft", 0, 0, 4, 3, -2, 0}, ClipCase{"SourceTop", 0, 0, 4, 4, 1, -3},
                    ClipCase{"SourceRight", 0, 0, 5, 2, 4, 0}, ClipCase{"SourceBottom", 0, 0, 3, 5, 0, 3},
                    ClipCase{"SourceOutOnEverySide", 1, 1, 10, 10, -2, -2}, ClipCase{"BothClipped", -1, 2, 9, 9, 3, -1},
                    ClipCase{"OffDestinationRight", 7, 0, 3, 3, 0, 0},
                    ClipCase{"OffDestinationAbove", 0, -4, 3, 4, 0, 0},
                    ClipCase{"OutsideSourceRight", 0, 0, 3, 3, 6, 0}, ClipCase{"OutsideSourceAbove", 0, 0, 3, 5, 0, -5},
                    ClipCase{"ZeroWidth", 0, 0, 0, 3, 0, 0}, ClipCase{"ZeroHeight", 0, 0, 3, 0, 0, 0},
                    ClipCase{"NegativeWidth", 3, 0, -2, 3, 0, 0}, ClipCase{"NegativeHeight", 0, 3, 3, -2, 0, 0},
                    ClipCase{"HugeExtent", 2, 2, INT_MAX, INT_MAX, 0, 0},
                    ClipCase{"FarRight", INT_MAX, 0, INT_MAX, 3, 0, 0},
                    ClipCase{"FarLeft", INT_MIN, 0, INT_MAX, 3, INT_MIN, 0},
                    ClipCase{"SourceFarAway", 0, 0, 3, 3, INT_MAX, INT_MIN}),
    [](const testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST(Blit, MonoSourceIsClippedLikeAnyOther)
{
    Pair p(make32(6, 2, kUntouched), make_mono({"1010", "0110"}));
    ASSERT_TRUE(BitBlt(p.hdcDst, -1, 0, 8, 3, p.hdcSrc, -2, 0, SRCCOPY));
    // Destination x maps to source x - 1: only x = 1..4 have a source.
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{kUntouched, kWhite, 0, kWhite, 0, kUntouched,  //
                                                     kUntouched, 0, kWhite, kWhite, 0, kUntouched}));
}

TEST(Blit, OperationWithoutSourceIsClippedToTheDestinationOnly)
{
    for_each_implementation([] {
        // 21 wide, so the vector loop and its tail both run on the clipped row.
        Pair p(make32(21, 2, 0x000000FFu), nullptr);
        ASSERT_TRUE(BitBlt(p.hdcDst, 2, -1, 30, 2, nullptr, 100, 100, DSTINVERT));
        Pixels want(42, 0xFFu);
        for (int x = 2; x < 21; ++x)
            want[static_cast<std::size_t>(x)] = 0xFFFFFF00u;
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
    });
}

TEST(Blit, NullSourceFailsOnlyForOperationsThatReadOne)
{
    struct Case {
        const char* name;
        DWORD rop;
        BOOL ok;
        std::uint32_t after;
    };
    for (const Case& c : {Case{"SRCCOPY", SRCCOPY, FALSE, 0x00123456u}, Case{"SRCAND", SRCAND, FALSE, 0x00123456u},
                          Case{"SRCERASE", SRCERASE, FALSE, 0x00123456u}, Case{"BLACKNESS", BLACKNESS, TRUE, 0u},
                          Case{"WHITENESS", WHITENESS, TRUE, kWhite}, Case{"DSTINVERT", DSTINVERT, TRUE, 0xFFEDCBA9u},
                          Case{"PATCOPY", 0x00F00021u, TRUE, kWhite}}) {
        Pair p(make32(2, 2, 0x00123456u), nullptr);
        EXPECT_EQ(BitBlt(p.hdcDst, 0, 0, 2, 2, nullptr, 0, 0, c.rop), c.ok) << c.name;
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(4, c.after)) << c.name;
    }
}

// ---------------------------------------------------------------- a DC onto itself

struct ShiftCase {
    const char* name;
    int dx, dy;
};

class SelfBlit : public testing::TestWithParam<ShiftCase> {};

TEST_P(SelfBlit, ReadsEverySourcePixelBeforeItIsOverwritten)
{
    const ShiftCase& c = GetParam();
    constexpr int w = 11, h = 5;
    Pixels px;
    for (int i = 0; i < w * h; ++i)
        px.push_back(0x00010101u * static_cast<std::uint32_t>(i + 1));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP hbm = make32(w, h, px);
    SelectObject(dc, hbm);
    // Copy the 9x3 block at (1, 1) to (1 + dx, 1 + dy).
    ASSERT_TRUE(BitBlt(dc, 1 + c.dx, 1 + c.dy, 9, 3, dc, 1, 1, SRCCOPY));
    Pixels want = px;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            want[static_cast<std::size_t>((1 + c.dy + y) * w + 1 + c.dx + x)] =
                px[static_cast<std::size_t>((1 + y) * w + 1 + x)];
    SelectObject(dc, diag::default_bitmap());
    EXPECT_EQ(diag::bitmap_pixels(hbm), want);
    DeleteDC(dc);
    DeleteObject(hbm);
}

INSTANTIATE_TEST_SUITE_P(Shifts, SelfBlit,
                         testing::Values(ShiftCase{"Right", 1, 0}, ShiftCase{"Left", -1, 0}, ShiftCase{"Down", 0, 1},
                                         ShiftCase{"Up", 0, -1}, ShiftCase{"DownRight", 1, 1},
                                         ShiftCase{"UpLeft", -1, -1}, ShiftCase{"InPlace", 0, 0}),
                         [](const testing::TestParamInfo<ShiftCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace blit_test
