// A window's client pixels in memory the back end lends: drawing lands in it,
// a present shows it without a copy, and the picture survives a size change
// and a back end that stops showing the buffer.
#include "wm_fixture.h"

#include <sstream>
#include <string>

namespace wm_test {
namespace {

using namespace vl::headless;

class LentBufferTest : public WindowManagerTest {
protected:
    void SetUp() override
    {
        Options options;
        options.keep_presented = true;
        options.lend_client_buffers = true;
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

    static void fill_gray(HWND hwnd, RECT rc) { FillRect(GetDC(hwnd), &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); }

    // The last presented picture is w x h, gray inside `gray` and white elsewhere.
    static ::testing::AssertionResult presented_is(HWND hwnd, int w, int h, const std::vector<RECT>& gray)
    {
        const auto nw = native_window(hwnd);
        if (!nw)
            return ::testing::AssertionFailure() << "no native window";
        if (nw->presented_width != w || nw->presented_height != h)
            return ::testing::AssertionFailure()
                   << "presented " << nw->presented_width << " x " << nw->presented_height << ", not " << w << " x " << h;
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

}  // namespace
}  // namespace wm_test
