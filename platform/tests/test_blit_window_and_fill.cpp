// BitBlt through window DCs, FillRect, and the calls of one animation frame,
// which must allocate nothing.
#include "blit_fixture.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

#include "vl/headless.h"
#include "vl/testing.h"

// Counts allocations while a test asks for it.
namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};
}  // namespace

// GCC sees malloc meet free across the inlined replacements and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    // Relaxed order is enough because the counter guards no other data. The default array form of
    // new calls this one, so arrays are counted too.
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, yet new must give a non-null pointer for zero bytes, so one byte
    // is asked for.
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

// Memory from the replaced new comes from malloc, so both forms of delete have to be replaced with
// it and hand the block to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace blit_test {
namespace {

// ---------------------------------------------------------------- window DCs

TEST(Blit, WindowDcDrawsIntoTheClientAreaOnly)
{
    const HWND hwnd = vl::headless::create_test_window(5, 4);
    const HDC hdcWindow = GetDC(hwnd);
    // Pixel (x, y) holds y * 10 + x, so (3, 2) holds 23 and a shifted or wrongly strided copy
    // would show.
    Pixels s;
    for (int i = 0; i < 100; ++i)
        s.push_back(static_cast<std::uint32_t>(i));
    Pair p(make32(10, 10, s), nullptr);
    const HDC hdcBack = p.hdcDst;
    // Larger than both the 10 by 10 source and the 5 by 4 window: the blit has to clip itself and
    // still report success.
    ASSERT_TRUE(BitBlt(hdcWindow, 0, 0, 600, 1400, hdcBack, 0, 0, SRCCOPY));
    const auto win = vl::headless::window_pixels(hwnd);
    ASSERT_TRUE(win);
    ASSERT_EQ(win->width, 5);
    ASSERT_EQ(win->height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(win->at(x, y), static_cast<std::uint32_t>(y * 10 + x)) << x << "," << y;
}

TEST(Blit, WindowDcServesAsASource)
{
    const HWND hwnd = vl::headless::create_test_window(3, 2);  // white
    const HDC hdcWindow = GetDC(hwnd);
    // One column wider than the window, so the fourth column has no source pixel and must stay as
    // it was; in the other three, ANDing with white changes nothing.
    Pair p(make32(4, 2, 0x00123456u), nullptr);
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 4, 2, hdcWindow, 0, 0, SRCAND));
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{0x00123456u, 0x00123456u, 0x00123456u, 0x00123456u, 0x00123456u,
                                                     0x00123456u, 0x00123456u, 0x00123456u}));
    const RECT rc{1, 0, 3, 1};
    EXPECT_NE(FillRect(hdcWindow, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    const auto win = vl::headless::window_pixels(hwnd);
    EXPECT_EQ(win->at(0, 0), kWhite);
    EXPECT_EQ(win->at(1, 0), 0u);
    EXPECT_EQ(win->at(2, 0), 0u);
    EXPECT_EQ(win->at(1, 1), kWhite);
}

TEST(Blit, ZeroSizedClientAreaTakesNothingAndSucceeds)
{
    const HWND hwnd = vl::headless::create_test_window(0, 0);
    const HDC hdcWindow = GetDC(hwnd);
    ASSERT_NE(hdcWindow, nullptr);
    Pair p(make32(4, 4, 0x00123456u), nullptr);
    EXPECT_TRUE(BitBlt(hdcWindow, 0, 0, 600, 1400, p.hdcDst, 0, 0, SRCCOPY));
    const RECT rc{0, 0, 10, 10};
    EXPECT_NE(FillRect(hdcWindow, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
}

// A blit recorded from a source whose rows are one colour keeps what it
// knows of them while new bitmaps are made (their table may move every
// bitmap), and reads back as the source was when it was recorded.
TEST(Blit, RecordedBlitFromRowsOfOneColourOutlivesNewBitmaps)
{
    const int kW = 40, kH = 30;
    const HWND hwnd = vl::headless::create_test_window(kW, kH);
    Pixels s;
    // Ten white rows, ten rows of one other colour, then ten whose pixels vary, so both kinds of
    // row are blitted together.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            s.push_back(y < 10 ? kWhite : y < 20 ? 0x00336699u : static_cast<std::uint32_t>(x * 7 + y));
    Pair p(make32(kW, kH, s), nullptr);
    const HDC hdcBack = CreateCompatibleDC(nullptr);
    const HBITMAP hbmBack = vl::create_bitmap(kW, kH, vl::PixelFormat::Xrgb32);
    SelectObject(hdcBack, hbmBack);
    const RECT all{0, 0, kW, kH};
    // ANDing into white leaves the source's own values, which is why the window is compared with s
    // at the end.
    FillRect(hdcBack, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(BitBlt(hdcBack, 0, 0, kW, kH, p.hdcDst, 0, 0, SRCAND));
    std::vector<HBITMAP> more;
    // These bitmaps are made between the blit into hdcBack and the read from it, when a pointer
    // into a moved table would have gone stale.
    for (int i = 0; i < 300; ++i)
        more.push_back(vl::create_bitmap(4, 4, vl::PixelFormat::Xrgb32));
    ASSERT_TRUE(BitBlt(GetDC(hwnd), 0, 0, kW, kH, hdcBack, 0, 0, SRCCOPY));
    const auto win = vl::headless::window_pixels(hwnd);
    Pixels shown;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            shown.push_back(win->at(x, y));
    EXPECT_EQ(shown, s);
    for (HBITMAP h : more)
        DeleteObject(h);
    DeleteDC(hdcBack);
    DeleteObject(hbmBack);
}

// ---------------------------------------------------------------- FillRect

struct FillCase {
    const char* name;
    RECT rc;
};

class Fill : public testing::TestWithParam<FillCase> {};

// Colour bitmaps are filled grey (the vector loop; white goes through
// memset), mono ones white.
TEST_P(Fill, PaintsTheClippedHalfOpenRectangle)
{
    for_each_implementation([] {
        const FillCase& c = GetParam();
        constexpr int w = 21, h = 4;
        for (const bool mono : {false, true}) {
            const std::string zeros(w, '0');
            const HBITMAP hbm = mono ? make_mono({zeros, zeros, zeros, zeros}) : make32(w, h, 0u);
            const HDC dc = CreateCompatibleDC(nullptr);
            SelectObject(dc, hbm);
            EXPECT_NE(FillRect(dc, &c.rc, static_cast<HBRUSH>(GetStockObject(mono ? WHITE_BRUSH : GRAY_BRUSH))), 0);
            // Takes hbm out of the DC before it is read and deleted; GDI does not delete a bitmap
            // that is still selected into a DC.
            SelectObject(dc, diag::default_bitmap());
            Pixels want;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Left and top are inside, right and bottom are not. For the inverted {4, 3,
                    // 1, 1} no x is both at least 4 and below 1, so nothing is expected to be
                    // painted.
                    const bool in = x >= c.rc.left && x < c.rc.right && y >= c.rc.top && y < c.rc.bottom;
                    want.push_back(in ? (mono ? 1u : 0x00808080u) : 0u);
                }
            EXPECT_EQ(diag::bitmap_pixels(hbm), want) << (mono ? "mono" : "colour");
            DeleteDC(dc);
            DeleteObject(hbm);
        }
    });
}

// LeftOff and BelowOff touch the bitmap's edge without covering a pixel. In Extreme, right minus
// left does not fit in an int, so the rectangle has to be clipped before its size is taken.
INSTANTIATE_TEST_SUITE_P(Rectangles, Fill,
                         testing::Values(FillCase{"Inside", {1, 1, 19, 2}}, FillCase{"Whole", {0, 0, 21, 4}},
                                         FillCase{"OnePixel", {20, 3, 21, 4}}, FillCase{"Overhanging", {-3, -2, 29, 9}},
                                         FillCase{"LeftOff", {-5, 0, 0, 4}}, FillCase{"BelowOff", {0, 4, 21, 8}},
                                         FillCase{"Empty", {2, 2, 2, 4}}, FillCase{"Inverted", {4, 3, 1, 1}},
                                         FillCase{"Extreme", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}),
                         [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST(Blit, FillRectWithTheNullBrushPaintsNothing)
{
    Pair p(make32(2, 2, 0x00123456u), nullptr);
    const RECT rc{0, 0, 2, 2};
    EXPECT_NE(FillRect(p.hdcDst, &rc, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(FillRect(p.hdcDst, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(4, 0x00123456u));
}

// ---------------------------------------------------------------- the frame's calls

// The calls one animation frame makes, in its order and with its sizes:
// backdrop ANDed in, mask and strip combined, present to the window, clear.
TEST(Blit, FrameCallsAllocateNothing)
{
    const HWND hwnd = vl::headless::create_test_window(304, 711);
    const HDC hdcWindow = GetDC(hwnd);
    const HDC hdcBack = CreateCompatibleDC(hdcWindow);
    const HDC hdcSource = CreateCompatibleDC(hdcWindow);
    const HBITMAP hbmBack = CreateCompatibleBitmap(hdcWindow, 304, 711);
    const HGDIOBJ hbmPrevBack = SelectObject(hdcBack, hbmBack);
    const HBITMAP hbmStrip = vl::create_bitmap(320, 1400, vl::PixelFormat::Xrgb32);
    const HBITMAP hbmMask = vl::create_bitmap(320, 1400, vl::PixelFormat::Mono1);
    const HBITMAP hbmBackdrop = vl::create_bitmap(600, 200, vl::PixelFormat::Xrgb32);
    const RECT rcClient{0, 0, 304, 711};
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Taken once the objects exist, so a handle created or lost during the frames makes the counts
    // differ.
    const diag::ObjectCounts before = diag::live_objects();

    // The counter is cleared before counting starts, and the stretch up to the switch-off holds no
    // GoogleTest macro, whose own allocations would be counted.
    g_allocations = 0;
    g_countAllocations = true;
    for (int tick = 0; tick < 20; ++tick) {
        HGDIOBJ prev = SelectObject(hdcSource, hbmBackdrop);
        // The offset reaches 20 * 14 = 280, and 280 + 304 = 584 stays within the backdrop's 600
        // columns. Its 200 rows are fewer than the 711 asked for, so the blit is clipped in
        // height.
        BitBlt(hdcBack, 0, 0, 304, 711, hdcSource, 20 * (tick % 15), 0, SRCAND);
        SelectObject(hdcSource, prev);
        for (HBITMAP hbm : {hbmMask, hbmStrip}) {
            prev = SelectObject(hdcSource, hbm);
            // At tick 6 the source starts at row 1200, leaving 200 of the 1400 rows asked for. The
            // width of 320 also exceeds the back bitmap's 304, so clipping runs in the counted
            // stretch too.
            BitBlt(hdcBack, 0, 0, 320, 1400, hdcSource, 0, 200 * (tick % 7), SRCERASE);
            SelectObject(hdcSource, prev);
        }
        BitBlt(hdcWindow, 0, 0, 600, 1400, hdcBack, 0, 0, SRCCOPY);
        // Back to white, so that the next SRCAND brings in the backdrop unchanged.
        FillRect(hdcBack, &rcClient, white);
    }
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(diag::live_objects(), before);

    // hbmBack is the one bitmap still selected here; the others were swapped out within each tick.
    // DeleteObject is expected to succeed, so it has to be released first.
    SelectObject(hdcBack, hbmPrevBack);
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(hbmBack), static_cast<HGDIOBJ>(hbmStrip), static_cast<HGDIOBJ>(hbmMask),
                      static_cast<HGDIOBJ>(hbmBackdrop)})
        EXPECT_TRUE(DeleteObject(h));
    DeleteDC(hdcBack);
    DeleteDC(hdcSource);
}

}  // namespace
}  // namespace blit_test
