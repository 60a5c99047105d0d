// Drawing objects: creation, selection and deletion rules, stock objects, and
// every call's answer to a handle that is null, stale, deleted or of the
// wrong kind.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vl/diagnostics.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/win32.h"

namespace {

namespace diag = vl::diagnostics;

// Members are initialised in declaration order, and each later one needs an earlier one: the
// window gives the window DC, and that DC gives the memory DC and the bitmap. The bitmap is 4 by
// 3, so tests that read it back expect 12 pixels. It starts out selected nowhere, while the memory
// DC starts with the shared default bitmap.
struct Fixture {
    HWND hwnd = vl::headless::create_test_window(8, 6);
    HDC hdcWindow = GetDC(hwnd);
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    HBITMAP hbm = CreateCompatibleBitmap(hdcWindow, 4, 3);

    ~Fixture()
    {
        // The DC goes first because a bitmap held by a live DC cannot be deleted. Deleting the DC
        // lets go of hbm, so a test may end with it still selected. The results are not checked,
        // since a test may already have deleted hbm itself.
        DeleteDC(hdcMem);
        DeleteObject(hbm);
    }
};

TEST(Objects, NewMemoryDcHoldsTheSharedMonochromeDefaultBitmap)
{
    Fixture f;
    // A null reference DC is accepted here, and the new DC must hold the very same default bitmap
    // as one made from a window DC.
    const HDC second = CreateCompatibleDC(nullptr);
    ASSERT_NE(second, nullptr);
    const HBITMAP def = diag::default_bitmap();
    EXPECT_EQ(diag::selected_bitmap(f.hdcMem), def);
    EXPECT_EQ(diag::selected_bitmap(second), def);
    const auto info = diag::bitmap_info(def);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 1);
    EXPECT_EQ(info->height, 1);
    EXPECT_EQ(info->bits_per_pixel, 1);
    EXPECT_TRUE(diag::is_stock_object(def));
    EXPECT_TRUE(DeleteDC(second));
}

TEST(Objects, CompatibleBitmapOfAWindowDcIsZeroFilledDisplayFormat)
{
    Fixture f;
    const auto info = diag::bitmap_info(f.hbm);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 4);
    EXPECT_EQ(info->height, 3);
    EXPECT_EQ(info->bits_per_pixel, 32);
    // The 4 by 3 bitmap reads back as 12 values, one 32-bit word for each pixel.
    EXPECT_EQ(diag::bitmap_pixels(f.hbm), std::vector<std::uint32_t>(12, 0u));
    EXPECT_EQ(diag::dc_holding(f.hbm), nullptr);
}

TEST(Objects, CompatibleBitmapOfAMemoryDcTakesTheFormatItHolds)
{
    Fixture f;
    // The memory DC still holds the 1-bit default bitmap, so a bitmap made to match it has 1 bit
    // per pixel, not the window's 32.
    const HBITMAP mono = CreateCompatibleBitmap(f.hdcMem, 5, 2);
    EXPECT_EQ(diag::bitmap_info(mono)->bits_per_pixel, 1);
    SelectObject(f.hdcMem, f.hbm);
    // The same call on the same DC now gives 32 bits, because the format follows the bitmap
    // selected at that moment.
    const HBITMAP colour = CreateCompatibleBitmap(f.hdcMem, 5, 2);
    EXPECT_EQ(diag::bitmap_info(colour)->bits_per_pixel, 32);
    SelectObject(f.hdcMem, diag::default_bitmap());
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_TRUE(DeleteObject(colour));
}

// One requested size and its outcome. The name becomes the last part of the test's name, so it
// must be unique in the list and hold only characters that GoogleTest accepts there.
struct SizeCase {
    const char* name;
    int cx, cy;
    enum { Default, Null } expect;
};

class CompatibleBitmapSize : public testing::TestWithParam<SizeCase> {};

TEST_P(CompatibleBitmapSize, GivesTheDefaultBitmapOrFailsCleanly)
{
    Fixture f;
    const SizeCase& c = GetParam();
    // The count is taken after the fixture has made its own objects. It must be the same after the
    // call, because one outcome hands out the existing default bitmap and the other hands out
    // nothing.
    const diag::ObjectCounts before = diag::live_objects();
    const HBITMAP got = CreateCompatibleBitmap(f.hdcWindow, c.cx, c.cy);
    if (c.expect == SizeCase::Default)
        EXPECT_EQ(got, diag::default_bitmap());
    else
        EXPECT_EQ(got, nullptr);
    EXPECT_EQ(diag::live_objects(), before);
}

// A negative side wins over a zero one, so -1 by 0 gives null and not the default bitmap. In
// TooManyBytes each side is a modest 65536, but the product is 2^32 pixels, or 2^34 bytes at 4
// bytes each, so the size has to be worked out in more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Sizes, CompatibleBitmapSize,
                         testing::Values(SizeCase{"ZeroWidth", 0, 10, SizeCase::Default},
                                         SizeCase{"ZeroHeight", 10, 0, SizeCase::Default},
                                         SizeCase{"ZeroBoth", 0, 0, SizeCase::Default},
                                         SizeCase{"NegativeWidth", -1, 10, SizeCase::Null},
                                         SizeCase{"NegativeHeight", 10, -5, SizeCase::Null},
                                         SizeCase{"NegativeWidthZeroHeight", -1, 0, SizeCase::Null},
                                         SizeCase{"HugeBoth", INT_MAX, INT_MAX, SizeCase::Null},
                                         SizeCase{"HugeWidth", INT_MAX, 1, SizeCase::Null},
                                         SizeCase{"TooManyBytes", 1 << 16, 1 << 16, SizeCase::Null}),
                         [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST(Objects, DefaultBitmapIsNeverDeleted)
{
    Fixture f;
    const HBITMAP def = CreateCompatibleBitmap(f.hdcWindow, 0, 0);
    ASSERT_EQ(def, diag::default_bitmap());
    // This first attempt is made while the memory DC holds the default bitmap. The second, further
    // down, is made when no DC does, which shows that the refusal comes from its being a stock
    // object and not from its being selected.
    EXPECT_FALSE(DeleteObject(def));
    SelectObject(f.hdcMem, f.hbm);  // the default bitmap is now selected nowhere
    EXPECT_FALSE(DeleteObject(def));
    ASSERT_TRUE(diag::bitmap_info(def));
    // Getting hbm back proves that the default bitmap can still be selected after both attempts to
    // delete it.
    EXPECT_EQ(SelectObject(f.hdcMem, def), f.hbm);
}

TEST(Objects, SelectObjectReturnsWhatItDisplaces)
{
    Fixture f;
    const HBITMAP other = CreateCompatibleBitmap(f.hdcWindow, 2, 2);
    EXPECT_EQ(SelectObject(f.hdcMem, f.hbm), diag::default_bitmap());
    EXPECT_EQ(diag::dc_holding(f.hbm), f.hdcMem);
    // A direct swap from one bitmap to another releases the old one at once, without the default
    // bitmap in between.
    EXPECT_EQ(SelectObject(f.hdcMem, other), f.hbm);
    EXPECT_EQ(diag::dc_holding(f.hbm), nullptr);
    EXPECT_EQ(diag::dc_holding(other), f.hdcMem);
    // The rule that a bitmap held by a DC cannot be selected again does not apply to the DC that
    // already holds it: the call succeeds and returns the same handle.
    EXPECT_EQ(SelectObject(f.hdcMem, other), other);  // already there
    EXPECT_EQ(diag::dc_holding(other), f.hdcMem);
    // Putting the default bitmap back frees the other one, which could not be deleted while
    // selected.
    EXPECT_EQ(SelectObject(f.hdcMem, diag::default_bitmap()), other);
    EXPECT_TRUE(DeleteObject(other));
}

TEST(Objects, BitmapsOfEitherFormatSelectIntoTheSameDc)
{
    Fixture f;
    // Made while the memory DC holds its 1-bit default bitmap, so this one is 1-bit while hbm is
    // 32-bit.
    const HBITMAP mono = CreateCompatibleBitmap(f.hdcMem, 9, 9);
    EXPECT_EQ(SelectObject(f.hdcMem, f.hbm), diag::default_bitmap());
    EXPECT_EQ(SelectObject(f.hdcMem, mono), f.hbm);
    EXPECT_EQ(SelectObject(f.hdcMem, f.hbm), mono);
    SelectObject(f.hdcMem, diag::default_bitmap());
    EXPECT_TRUE(DeleteObject(mono));
}

TEST(Objects, BitmapIsSelectedIntoOneDcAtATime)
{
    Fixture f;
    const HDC second = CreateCompatibleDC(f.hdcWindow);
    ASSERT_EQ(SelectObject(f.hdcMem, f.hbm), diag::default_bitmap());
    // The refused call must change neither side: the second DC keeps its default bitmap, and hbm
    // still belongs to the first.
    EXPECT_EQ(SelectObject(second, f.hbm), nullptr);
    EXPECT_EQ(diag::selected_bitmap(second), diag::default_bitmap());
    EXPECT_EQ(diag::dc_holding(f.hbm), f.hdcMem);
    // The shared default bitmap is the exception: every DC may hold it.
    EXPECT_EQ(SelectObject(f.hdcMem, diag::default_bitmap()), f.hbm);
    // The same call that failed above works once the first DC has given the bitmap up.
    EXPECT_EQ(SelectObject(second, f.hbm), diag::default_bitmap());
    // The second DC is deleted while it holds hbm, which releases the bitmap in time for the
    // fixture to delete it.
    EXPECT_TRUE(DeleteDC(second));
}

TEST(Objects, BitmapsDoNotSelectIntoWindowDcs)
{
    Fixture f;
    // Only memory DCs take bitmaps, so the call returns null and hbm is not marked as held.
    EXPECT_EQ(SelectObject(f.hdcWindow, f.hbm), nullptr);
    EXPECT_EQ(diag::dc_holding(f.hbm), nullptr);
}

TEST(Objects, SelectedBitmapCannotBeDeleted)
{
    Fixture f;
    SelectObject(f.hdcMem, f.hbm);
    // The refusal leaves the bitmap whole and still selected. It is not a deferred delete that
    // takes effect when the DC lets go.
    EXPECT_FALSE(DeleteObject(f.hbm));
    EXPECT_TRUE(diag::bitmap_info(f.hbm));
    EXPECT_EQ(diag::selected_bitmap(f.hdcMem), f.hbm);
    SelectObject(f.hdcMem, diag::default_bitmap());
    EXPECT_TRUE(DeleteObject(f.hbm));
    EXPECT_FALSE(diag::bitmap_info(f.hbm));
    EXPECT_FALSE(DeleteObject(f.hbm));  // and only once
}

TEST(Objects, DeleteDcReleasesItsBitmap)
{
    Fixture f;
    const HDC dc = CreateCompatibleDC(f.hdcWindow);
    const HBITMAP bm = CreateCompatibleBitmap(f.hdcWindow, 3, 3);
    SelectObject(dc, bm);
    // Counted while the DC is still alive, so deleting it must lower the number of memory DCs by
    // exactly one.
    const diag::ObjectCounts before = diag::live_objects();
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(diag::live_objects().memory_dcs, before.memory_dcs - 1);
    EXPECT_EQ(diag::dc_holding(bm), nullptr);
    // Selecting the bitmap elsewhere is the practical proof of release, as a bitmap still tied to
    // the dead DC would be refused.
    EXPECT_EQ(SelectObject(f.hdcMem, bm), diag::default_bitmap());
    SelectObject(f.hdcMem, diag::default_bitmap());
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(Objects, WindowDcIsOnePerWindowAndNotDeletable)
{
    Fixture f;
    // Asking again gives the same handle and not a second DC for the window.
    EXPECT_EQ(GetDC(f.hwnd), f.hdcWindow);
    EXPECT_EQ(diag::dc_window(f.hdcWindow), f.hwnd);
    EXPECT_FALSE(DeleteDC(f.hdcWindow));
    EXPECT_EQ(ReleaseDC(f.hwnd, f.hdcWindow), 1);
    EXPECT_EQ(GetDC(f.hwnd), f.hdcWindow);  // still alive after release
    const HWND other = vl::headless::create_test_window(2, 2);
    EXPECT_NE(GetDC(other), f.hdcWindow);
    // The DC is valid but belongs to the first window, so releasing it through another window is
    // refused with 0.
    EXPECT_EQ(ReleaseDC(other, f.hdcWindow), 0);
}

TEST(Objects, GetClientRectGivesTheClientSize)
{
    Fixture f;
    // The rectangle starts at -1 so that the zeros for left and top can only have been written by
    // the call.
    RECT rc{-1, -1, -1, -1};
    ASSERT_TRUE(GetClientRect(f.hwnd, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 8);
    EXPECT_EQ(rc.bottom, 6);
    EXPECT_FALSE(GetClientRect(f.hwnd, nullptr));
}

TEST(Objects, DeletedHandleStaysInvalidWhenItsSlotIsReused)
{
    Fixture f;
    const HBITMAP first = CreateCompatibleBitmap(f.hdcWindow, 2, 2);
    ASSERT_TRUE(DeleteObject(first));
    // Four bitmaps of the same size give the freed slot every chance to be taken again. They stay
    // alive during the checks, so the old handle is tried while a new object may be in its place.
    std::vector<HBITMAP> later;
    for (int i = 0; i < 4; ++i)
        later.push_back(CreateCompatibleBitmap(f.hdcWindow, 2, 2));
    for (HBITMAP h : later)
        EXPECT_NE(h, first);
    EXPECT_FALSE(diag::bitmap_info(first));
    EXPECT_EQ(SelectObject(f.hdcMem, first), nullptr);
    EXPECT_FALSE(DeleteObject(first));
    for (HBITMAP h : later)
        EXPECT_TRUE(DeleteObject(h));
}

TEST(Objects, TextAndBackgroundColoursDefaultToBlackOnWhite)
{
    Fixture f;
    // Each setter returns the colour it replaces. The first call therefore reads the default, and
    // the second reads back what the first one set while restoring it.
    EXPECT_EQ(SetTextColor(f.hdcMem, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(f.hdcMem, RGB(0, 0, 0)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(f.hdcMem, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkColor(f.hdcMem, RGB(255, 255, 255)), RGB(4, 5, 6));
}

// ---------------------------------------------------------------- stock objects

struct StockCase {
    const char* name;
    int index;
    // False for a brush that fills successfully but leaves the pixels as they were.
    bool paints;
    // The whole 32-bit word expected in the bitmap, compared exactly. It is used only when paints
    // is true.
    std::uint32_t pixel;
};

class StockBrush : public testing::TestWithParam<StockCase> {};

TEST_P(StockBrush, PaintsItsColourAndIsNeverDeleted)
{
    Fixture f;
    const StockCase& c = GetParam();
    const auto hbr = static_cast<HBRUSH>(GetStockObject(c.index));
    ASSERT_NE(hbr, nullptr);
    EXPECT_EQ(GetStockObject(c.index), hbr);
    EXPECT_TRUE(diag::is_stock_object(hbr));
    // The refused delete comes before the fill on purpose, so the painting below also shows that
    // the brush still works.
    EXPECT_FALSE(DeleteObject(hbr));
    SelectObject(f.hdcMem, f.hbm);
    const RECT rc{0, 0, 4, 3};
    // The result must be nonzero for the null brush too: painting nothing counts as success.
    EXPECT_NE(FillRect(f.hdcMem, &rc, hbr), 0);
    SelectObject(f.hdcMem, diag::default_bitmap());
    EXPECT_EQ(diag::bitmap_pixels(f.hbm), std::vector<std::uint32_t>(12, c.paints ? c.pixel : 0u));
}

// The top byte differs between rows: it is set for white and zero for the grays and black.
INSTANTIATE_TEST_SUITE_P(Brushes, StockBrush,
                         testing::Values(StockCase{"White", WHITE_BRUSH, true, 0xFFFFFFFFu},
                                         StockCase{"LightGray", LTGRAY_BRUSH, true, 0x00C0C0C0u},
                                         StockCase{"Gray", GRAY_BRUSH, true, 0x00808080u},
                                         StockCase{"DarkGray", DKGRAY_BRUSH, true, 0x00404040u},
                                         StockCase{"Black", BLACK_BRUSH, true, 0x00000000u},
                                         StockCase{"Null", NULL_BRUSH, false, 0u}),
                         [](const testing::TestParamInfo<StockCase>& i) { return std::string(i.param.name); });

TEST(Objects, StockIndexOutOfRangeGivesNull)
{
    // The brushes take indices 0 to 5, so -1 and 6 are the nearest misses. Indices 6 and 7 are
    // pens in Win32, but they give null here as well.
    for (int i : {-1, 6, 7, 16, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(GetStockObject(i), nullptr) << "index " << i;
}

TEST(Objects, BrushSelectsIntoADcAndComesBack)
{
    Fixture f;
    const HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    const HGDIOBJ gray = GetStockObject(GRAY_BRUSH);
    // A new memory DC starts with the white brush, and the first select below therefore returns
    // it.
    EXPECT_EQ(diag::selected_brush(f.hdcMem), white);
    EXPECT_EQ(SelectObject(f.hdcMem, gray), white);
    EXPECT_EQ(SelectObject(f.hdcMem, white), gray);
}

// ---------------------------------------------------------------- bad handles

enum class Bad { Null, DeletedDc, DeletedBitmap, Garbage, WindowAsDc, BitmapAsDc, DcAsBitmap, BrushAsDc };

struct BadCase {
    const char* name;
    Bad kind;
};

// Each case supplies one handle, and the test passes it to the calls in every role that it cannot
// rightly fill.
class BadHandle : public testing::TestWithParam<BadCase> {
protected:
    // A handle of the case's kind, made afresh (a deleted one really deleted).
    void* make(Fixture& f)
    {
        switch (GetParam().kind) {
        case Bad::Null:
            return nullptr;
        // Only the handle's value outlives the delete, so the caller gets a handle that was once
        // valid.
        case Bad::DeletedDc: {
            const HDC dc = CreateCompatibleDC(nullptr);
            DeleteDC(dc);
            return dc;
        }
        case Bad::DeletedBitmap: {
            const HBITMAP bm = CreateCompatibleBitmap(f.hdcWindow, 2, 2);
            DeleteObject(bm);
            return bm;
        }
        case Bad::Garbage:
            // A plain number that did not come from any create call in this test.
            return reinterpret_cast<void*>(std::uintptr_t{0x12345678});
        case Bad::WindowAsDc:
            return f.hwnd;
        case Bad::BitmapAsDc:
            return f.hbm;
        case Bad::DcAsBitmap:
            // This is the live memory DC that the test itself draws on, so any damage done through
            // it would show in the final checks.
            return f.hdcMem;
        case Bad::BrushAsDc:
            return GetStockObject(BLACK_BRUSH);
        }
        // Every listed kind returns inside the switch. This line only gives the function a result
        // for a value outside the list.
        return nullptr;
    }
};

TEST_P(BadHandle, EveryCallFailsWithoutEffect)
{
    Fixture f;
    SelectObject(f.hdcMem, f.hbm);
    const RECT all{0, 0, 4, 3};
    // The gray fill makes stray painting visible. The calls below would write black or copy
    // pixels, and on a zero-filled bitmap a wrongly accepted black fill would leave no trace.
    FillRect(f.hdcMem, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const std::vector<std::uint32_t> pixels = diag::bitmap_pixels(f.hbm);
    void* bad = make(f);
    // Taken after make, which may itself create and delete an object, so that only the calls under
    // test can change the counts.
    const diag::ObjectCounts before = diag::live_objects();
    const auto bad_dc = static_cast<HDC>(bad);
    // These flags skip the roles in which the handle is in fact good. For example, the DcAsBitmap
    // case passes a real DC, so the DC checks would succeed and delete it.
    const bool is_dc = GetParam().kind == Bad::DcAsBitmap;
    const bool is_brush = GetParam().kind == Bad::BrushAsDc;
    const bool is_bitmap = GetParam().kind == Bad::BitmapAsDc;

    // As a DC.
    if (!is_dc) {
        // Null is a valid reference for CreateCompatibleDC. It would make a new DC and upset the
        // count.
        if (bad != nullptr) {
            EXPECT_EQ(CreateCompatibleDC(bad_dc), nullptr);
        }
        EXPECT_FALSE(DeleteDC(bad_dc));
        EXPECT_EQ(CreateCompatibleBitmap(bad_dc, 2, 2), nullptr);
        // A zero size would give the default bitmap for a good DC, so null here shows that the bad
        // DC takes precedence.
        EXPECT_EQ(CreateCompatibleBitmap(bad_dc, 0, 0), nullptr);
        EXPECT_EQ(SelectObject(bad_dc, GetStockObject(BLACK_BRUSH)), nullptr);
        EXPECT_EQ(FillRect(bad_dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_FALSE(BitBlt(bad_dc, 0, 0, 4, 3, f.hdcMem, 0, 0, SRCCOPY));
        // BLACKNESS needs no source, so the null source is no reason to fail and the bad
        // destination must be what is refused.
        EXPECT_FALSE(BitBlt(bad_dc, 0, 0, 4, 3, nullptr, 0, 0, BLACKNESS));
        // Now the destination is good and the source is bad, for both a plain copy and a combining
        // operation.
        EXPECT_FALSE(BitBlt(f.hdcMem, 0, 0, 4, 3, bad_dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(f.hdcMem, 0, 0, 4, 3, bad_dc, 0, 0, SRCAND));
        EXPECT_EQ(SetTextColor(bad_dc, RGB(1, 1, 1)), CLR_INVALID);
        EXPECT_EQ(SetBkColor(bad_dc, RGB(1, 1, 1)), CLR_INVALID);
        EXPECT_EQ(ReleaseDC(f.hwnd, bad_dc), 0);
    }
    // As a bitmap or any GDI object (a brush is a good one).
    if (!is_bitmap && !is_brush) {
        EXPECT_EQ(SelectObject(f.hdcMem, bad), nullptr);
        EXPECT_FALSE(DeleteObject(bad));
    }
    // As a brush.
    if (!is_brush) {
        EXPECT_EQ(FillRect(f.hdcMem, &all, static_cast<HBRUSH>(bad)), 0);
    }
    // As a window.
    if (GetParam().kind != Bad::WindowAsDc) {
        // The sevens must survive, since a failed call may not write to the rectangle.
        RECT rc{7, 7, 7, 7};
        EXPECT_EQ(GetDC(static_cast<HWND>(bad)), nullptr);
        EXPECT_FALSE(GetClientRect(static_cast<HWND>(bad), &rc));
        EXPECT_EQ(rc.left, 7);
    }

    // Together these checks cover what a bad call could have disturbed: the number of objects, the
    // DC's bitmap and brush, and the pixels.
    EXPECT_EQ(diag::live_objects(), before);
    EXPECT_EQ(diag::selected_bitmap(f.hdcMem), f.hbm);
    EXPECT_EQ(diag::selected_brush(f.hdcMem), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(diag::bitmap_pixels(f.hbm), pixels);
    SelectObject(f.hdcMem, diag::default_bitmap());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadHandle,
                         testing::Values(BadCase{"Null", Bad::Null}, BadCase{"DeletedDc", Bad::DeletedDc},
                                         BadCase{"DeletedBitmap", Bad::DeletedBitmap}, BadCase{"Garbage", Bad::Garbage},
                                         BadCase{"WindowAsDc", Bad::WindowAsDc}, BadCase{"BitmapAsDc", Bad::BitmapAsDc},
                                         BadCase{"DcAsBitmap", Bad::DcAsBitmap}, BadCase{"BrushAsDc", Bad::BrushAsDc}),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(Objects, NullIsRefusedByDeleteObjectAndSelectObject)
{
    Fixture f;
    EXPECT_FALSE(DeleteObject(nullptr));
    // Null does not mean "go back to the default". The call fails and the DC keeps what it holds.
    EXPECT_EQ(SelectObject(f.hdcMem, nullptr), nullptr);
    EXPECT_EQ(diag::selected_bitmap(f.hdcMem), diag::default_bitmap());
}

}  // namespace
