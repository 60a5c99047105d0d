// A window's client pixels in memory the back end lends: drawing lands in it,
// a present shows it without a copy, and the picture survives a size change
// and a back end that stops showing the buffer. With the pixels lent or not,
// a present names only what changed, and all of the client after an expose
// or a size change; the back end's picture takes only what a present names,
// so one that names too little shows in it.
#include "wm_fixture.h"

#include "gdi/changed_region.h"

#include <sstream>
#include <string>

namespace wm_test {
namespace {

using namespace vl::headless;

class LentBufferTest : public WindowManagerTest {
protected:
    void SetUp() override { start(true); }

    // A back end that keeps what is presented and lends the client pixels
    // or not.
    static void start(bool lend)
    {
        Options options;
        options.keep_presented = true;
        options.lend_client_buffers = lend;
        install(options);
        procedure() = nullptr;
        // No redraw styles: after a size change only the uncovered part is
        // painted, so what was drawn before must still be there.
        register_class(0, WHITE_BRUSH);
        start_message_log();
    }

    // A shown and painted window of client 100 x 100.
    static HWND shown_window()
    {
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        return hwnd;
    }

    static void fill_gray(HWND hwnd, RECT rc)
    {
        FillRect(GetDC(hwnd), &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }

    // The last presented picture is w x h, gray inside `gray` and white elsewhere.
    static ::testing::AssertionResult presented_is(HWND hwnd, int w, int h, const std::vector<RECT>& gray)
    {
        const auto nw = native_window(hwnd);
        if (!nw)
            return ::testing::AssertionFailure() << "no native window";
        if (nw->presented_width != w || nw->presented_height != h)
            return ::testing::AssertionFailure() << "presented " << nw->presented_width << " x " << nw->presented_height
                                                 << ", not " << w << " x " << h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = std::ranges::any_of(
                    gray, [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
                const std::uint32_t got = nw->presented[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                        static_cast<std::size_t>(x)];
                const std::uint32_t want = inside ? kGray : kWhite;
                if (got != want) {
                    std::ostringstream s;
                    s << "at " << x << "," << y << ": 0x" << std::hex << got << ", not 0x" << want;
                    return ::testing::AssertionFailure() << s.str();
                }
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LentBufferTest, DrawingLandsInTheLentBufferAndIsPresentedInPlace)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    // The first present moves what was painted so far into the buffer.
    EXPECT_EQ(native_window(hwnd)->buffers_lent, 1u);
    EXPECT_EQ(native_window(hwnd)->presents_in_place, 1u);
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {}));

    fill_gray(hwnd, RECT{10, 20, 30, 50});
    const auto px = window_pixels(hwnd);
    ASSERT_TRUE(px);
    EXPECT_NE(px->stride, 100 * 4) << "the window DC draws in the lent buffer, whose rows are longer";
    ASSERT_TRUE(run_until(100ms));
    EXPECT_EQ(native_window(hwnd)->buffers_lent, 1u) << "one buffer serves present after present";
    EXPECT_EQ(native_window(hwnd)->presents_in_place, 2u);
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{10, 20, 30, 50}}));
}

struct SizeChangeCase {
    const char* name;
    int width, height;
    RECT kept;  // what stays of the gray rectangle (10, 20)-(30, 50)
};

class LentBufferSizeChange : public LentBufferTest, public ::testing::WithParamInterface<SizeChangeCase> {};

TEST_P(LentBufferSizeChange, KeepsWhatOverlapsInTheNextBuffer)
{
    const SizeChangeCase& c = GetParam();
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms)) << c.name;
    fill_gray(hwnd, RECT{10, 20, 30, 50});
    at(100ms, resize(c.width, c.height));
    ASSERT_TRUE(run_until(150ms)) << c.name;
    EXPECT_EQ(native_window(hwnd)->buffers_lent, 2u) << c.name;
    EXPECT_EQ(native_window(hwnd)->presents_in_place, native_window(hwnd)->presents) << c.name;
    EXPECT_TRUE(presented_is(hwnd, c.width, c.height, {c.kept})) << c.name;
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(LentBufferTest, LentBufferSizeChange,
                         ::testing::Values(SizeChangeCase{"Larger", 150, 120, RECT{10, 20, 30, 50}},
                                           SizeChangeCase{"Smaller", 25, 40, RECT{10, 20, 25, 40}},
                                           SizeChangeCase{"WiderLower", 200, 30, RECT{10, 20, 30, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LentBufferTest, ARefusedPresentIsShownByCopyAndTheNextBorrowsAgain)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    fill_gray(hwnd, RECT{0, 0, 10, 10});
    lose_client_buffer(hwnd);
    fill_gray(hwnd, RECT{50, 50, 60, 60});
    ASSERT_TRUE(run_until(100ms));
    EXPECT_EQ(native_window(hwnd)->presents, 2u);
    EXPECT_EQ(native_window(hwnd)->presents_in_place, 1u) << "the refused present came again as a copy";
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{0, 0, 10, 10}, RECT{50, 50, 60, 60}}));

    fill_gray(hwnd, RECT{90, 0, 100, 5});
    ASSERT_TRUE(run_until(150ms));
    EXPECT_EQ(native_window(hwnd)->buffers_lent, 2u);
    EXPECT_EQ(native_window(hwnd)->presents_in_place, 2u);
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{0, 0, 10, 10}, RECT{50, 50, 60, 60}, RECT{90, 0, 100, 5}}));
}

// Whether the back end lends the client pixels: presents must name what
// changed either way.
class ChangedRectsTest : public LentBufferTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { start(GetParam()); }

    static std::vector<RECT> last_changed(HWND hwnd) { return native_window(hwnd)->last_changed; }
};

bool same_rects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    return std::ranges::equal(a, b, [](const RECT& x, const RECT& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

TEST_P(ChangedRectsTest, APresentNamesWhatWasDrawnAndNothingElse)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{0, 0, 100, 100}})) << "the first present shows all";

    fill_gray(hwnd, RECT{10, 20, 30, 50});
    fill_gray(hwnd, RECT{-5, 90, 5, 120});  // clipped to the client
    ASSERT_TRUE(run_until(100ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{10, 20, 30, 50}, RECT{0, 90, 5, 100}}));
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{10, 20, 30, 50}, RECT{0, 90, 5, 100}}));

    // A rectangle inside one already named adds nothing.
    fill_gray(hwnd, RECT{60, 60, 80, 80});
    fill_gray(hwnd, RECT{65, 65, 70, 70});
    ASSERT_TRUE(run_until(150ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{60, 60, 80, 80}}));

    // Nothing drawn: nothing presented.
    const std::size_t presents = native_window(hwnd)->presents;
    ASSERT_TRUE(run_until(300ms));
    EXPECT_EQ(native_window(hwnd)->presents, presents);
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{10, 20, 30, 50}, RECT{0, 90, 5, 100}, RECT{60, 60, 80, 80}}));
}

TEST_P(ChangedRectsTest, ManyRectanglesStayBounded)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    // Far apart, so none would grow into another unbounded.
    std::vector<RECT> gray;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) {
            gray.push_back(RECT{20 * x, 10 * y, 20 * x + 2, 10 * y + 2});
            fill_gray(hwnd, gray.back());
        }
    ASSERT_TRUE(run_until(100ms));
    const std::vector<RECT> changed = last_changed(hwnd);
    ASSERT_FALSE(changed.empty());
    EXPECT_LE(changed.size(), vl::ChangedRegion::kMaxRects);
    EXPECT_TRUE(presented_is(hwnd, 100, 100, gray));
}

// Drawing compares what it writes with what the window holds: what it
// leaves as it was is neither written nor named.
TEST_P(ChangedRectsTest, DrawingWhatTheWindowHoldsNamesNothing)
{
    HWND hwnd = shown_window();
    fill_gray(hwnd, RECT{10, 20, 30, 50});
    ASSERT_TRUE(run_until(50ms));
    const std::size_t presents = native_window(hwnd)->presents;

    // White over white and gray over gray: nothing to present.
    const HDC hdc = GetDC(hwnd);
    const RECT right{40, 0, 100, 100};
    FillRect(hdc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    fill_gray(hwnd, RECT{10, 20, 30, 50});
    // The window copied onto a bitmap and back.
    const HDC mem = CreateCompatibleDC(hdc);
    const HBITMAP bm = CreateCompatibleBitmap(hdc, 100, 100);
    const HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, 100, 100, hdc, 0, 0, SRCCOPY);
    BitBlt(hdc, 0, 0, 100, 100, mem, 0, 0, SRCCOPY);
    ASSERT_TRUE(run_until(100ms));
    EXPECT_EQ(native_window(hwnd)->presents, presents);

    // Two pixels far apart differ in a copy of the whole client: only they are named.
    const RECT spots[] = {{3, 4, 4, 5}, {90, 80, 91, 81}};
    for (const RECT& spot : spots)
        FillRect(mem, &spot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BitBlt(hdc, 0, 0, 100, 100, mem, 0, 0, SRCCOPY);
    ASSERT_TRUE(run_until(150ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {spots[0], spots[1]}));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
}

TEST_P(ChangedRectsTest, AnExposePresentsTheWholeClientOnce)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    fill_gray(hwnd, RECT{10, 20, 30, 50});
    at(80ms, expose());
    ASSERT_TRUE(run_until(100ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{0, 0, 100, 100}}));
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{10, 20, 30, 50}}));

    fill_gray(hwnd, RECT{0, 0, 2, 2});
    ASSERT_TRUE(run_until(150ms));
    EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{0, 0, 2, 2}})) << "after the expose, only what changed again";
}

TEST_P(ChangedRectsTest, ASizeChangePresentsTheWholeClientAtTheNewSize)
{
    struct Case {
        const char* name;
        int width, height;
        RECT kept;  // what stays of the gray rectangle (10, 20)-(30, 50)
    };
    const Case cases[] = {
        {"larger", 150, 120, RECT{10, 20, 30, 50}},
        {"smaller", 25, 40, RECT{10, 20, 25, 40}},
    };
    for (const Case& c : cases) {
        SetUp();
        HWND hwnd = shown_window();
        ASSERT_TRUE(run_until(50ms)) << c.name;
        fill_gray(hwnd, RECT{10, 20, 30, 50});
        at(100ms, resize(c.width, c.height));
        ASSERT_TRUE(run_until(150ms)) << c.name;
        EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{0, 0, c.width, c.height}})) << c.name;
        EXPECT_TRUE(presented_is(hwnd, c.width, c.height, {c.kept})) << c.name;

        fill_gray(hwnd, RECT{0, 0, 3, 3});
        ASSERT_TRUE(run_until(200ms)) << c.name;
        EXPECT_TRUE(same_rects(last_changed(hwnd), {RECT{0, 0, 3, 3}})) << c.name;
        EXPECT_TRUE(presented_is(hwnd, c.width, c.height, {c.kept, RECT{0, 0, 3, 3}})) << c.name;
        DestroyWindow(hwnd);
    }
}

// A window remembers where it was filled with one colour, so that filling
// it so again need not read it; any other drawing there, and a size change,
// makes it forget, or the second white fill would leave that drawing.
TEST_P(ChangedRectsTest, AWhiteFillAfterOtherDrawingWhitensAll)
{
    struct Case {
        const char* name;
        // Makes (10, 60)-(30, 80) not white, and leaves `gray` gray.
        void (*draw)(HDC hdc, HDC gray_stored, HDC gray_filled);
        std::vector<RECT> gray = {};
        bool shows = true;  // false: the window paints white over what was not white
    };
    const Case cases[] = {
        {"a copy within the window",
         [](HDC hdc, HDC gray_stored, HDC) {
             BitBlt(hdc, 60, 60, 20, 20, gray_stored, 0, 0, SRCCOPY);
             BitBlt(hdc, 10, 60, 20, 20, hdc, 60, 60, SRCCOPY);
         },
         {RECT{60, 60, 80, 80}}},
        {"a pattern that reads the window",
         [](HDC hdc, HDC, HDC) { BitBlt(hdc, 10, 60, 20, 20, nullptr, 0, 0, DSTINVERT); }},
        {"a blit that reads the window",
         [](HDC hdc, HDC, HDC gray_filled) { BitBlt(hdc, 10, 60, 20, 20, gray_filled, 0, 0, SRCAND); }},
        {"a copy of a bitmap's stored pixels",
         [](HDC hdc, HDC gray_stored, HDC) { BitBlt(hdc, 10, 60, 20, 20, gray_stored, 0, 0, SRCCOPY); }},
        {"a copy of a bitmap filled gray",
         [](HDC hdc, HDC, HDC gray_filled) { BitBlt(hdc, 10, 60, 20, 20, gray_filled, 0, 0, SRCCOPY); }},
        {"a size change",
         [](HDC, HDC, HDC) {
             // Smaller and back: what comes back is black until painted.
             at(60ms, resize(100, 50));
             at(70ms, resize(100, 100));
             ASSERT_TRUE(run_until(80ms));
         },
         {},
         false},
    };
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT gray_bitmap{0, 0, 20, 20};
    for (const Case& c : cases) {
        SetUp();
        HWND hwnd = shown_window();
        const HDC hdc = GetDC(hwnd);
        // Gray bitmaps: one whose fill waits, one whose stored pixels are gray.
        HDC mem[2];
        HBITMAP bm[2];
        HGDIOBJ old[2];
        for (int i = 0; i < 2; ++i) {
            mem[i] = CreateCompatibleDC(hdc);
            bm[i] = CreateCompatibleBitmap(hdc, 20, 20);
            old[i] = SelectObject(mem[i], bm[i]);
            FillRect(mem[i], &gray_bitmap, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        }
        BitBlt(mem[0], 0, 0, 1, 1, mem[0], 0, 0, SRCCOPY);  // a blit within it settles the fill
        const RECT all{0, 0, 100, 100};
        ASSERT_TRUE(run_until(50ms)) << c.name;  // the first present, which may borrow a buffer
        FillRect(hdc, &all, white);
        c.draw(hdc, mem[0], mem[1]);
        ASSERT_TRUE(run_until(100ms)) << c.name;
        if (c.shows) {
            EXPECT_FALSE(presented_is(hwnd, 100, 100, c.gray)) << c.name << ": the drawing shows";
        }
        // Only where the window was last filled white and is so no more.
        const RECT again{0, 60, 60, 80};
        FillRect(hdc, &again, white);
        ASSERT_TRUE(run_until(150ms)) << c.name;
        EXPECT_TRUE(presented_is(hwnd, 100, 100, c.gray)) << c.name;
        for (int i = 0; i < 2; ++i) {
            SelectObject(mem[i], old[i]);
            DeleteObject(bm[i]);
            DeleteDC(mem[i]);
        }
        DestroyWindow(hwnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Pixels, ChangedRectsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Lent" : "Own"; });

TEST_F(LentBufferTest, ARefusedPresentShowsTheWholeClientByCopy)
{
    HWND hwnd = shown_window();
    ASSERT_TRUE(run_until(50ms));
    lose_client_buffer(hwnd);
    fill_gray(hwnd, RECT{50, 50, 60, 60});
    ASSERT_TRUE(run_until(100ms));
    EXPECT_TRUE(same_rects(native_window(hwnd)->last_changed, {RECT{0, 0, 100, 100}}));
    EXPECT_TRUE(presented_is(hwnd, 100, 100, {RECT{50, 50, 60, 60}}));
}

}  // namespace
}  // namespace wm_test
