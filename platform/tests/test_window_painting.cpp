// Windows: painting by the default processing, redraw styles, and presenting
// once before each wait.
#include "wm_fixture.h"

#include <string>

namespace wm_test {
namespace {

// ---------------------------------------------------------------- painting
TEST_F(WindowManagerTest, UpdatePaintsTheInvalidPartWithTheClassBrushAtOnce)
{
    register_class(0, GRAY_BRUSH, "gray");
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139, "gray");  // client 100 x 100
    ShowWindow(hwnd, SW_SHOW);
    // The log starts after ShowWindow, so it holds only what UpdateWindow sends. The default
    // processing of WM_PAINT asks for the erase while it begins painting, which puts WM_ERASEBKGND
    // second, and both are done before UpdateWindow returns.
    vl::headless::start_message_log();
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(messages_to(hwnd), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(client_is(hwnd, kGray));

    // Validated: a second update paints nothing.
    vl::headless::start_message_log();
    UpdateWindow(hwnd);
    EXPECT_TRUE(messages_to(hwnd).empty());

    // Only what is invalidated is painted again.
    HDC hdc = GetDC(hwnd);
    RECT all{0, 0, 100, 100};
    // Drawing through GetDC invalidates nothing, so the black stays wherever the next update
    // doesn't paint and marks those pixels.
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Right and bottom are exclusive: columns 10 to 29 and rows 20 to 49 turn gray again, 600
    // pixels of the 10000.
    RECT part{10, 20, 30, 50};
    InvalidateRect(hwnd, &part, TRUE);
    UpdateWindow(hwnd);
    const auto px = vl::headless::window_pixels(hwnd);
    ASSERT_TRUE(px);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 20 && y < 50;
            ASSERT_EQ(px->at(x, y), inside ? kGray : kBlack) << x << "," << y;
        }
}

TEST_F(WindowManagerTest, ErasingIsTheProceduresToSkip)
{
    // A nonzero answer to WM_ERASEBKGND claims the background is done, so the class brush isn't
    // used and the client keeps the black it started with. The last check makes sure the message
    // was really sent, since black alone could also mean that no painting took place.
    procedure() = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_ERASEBKGND)
            return 1;  // "erased": nothing is filled
        return DefWindowProcA(hwnd, msg, w, l);
    };
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    EXPECT_TRUE(client_is(hwnd, kBlack));
    EXPECT_TRUE(messages_to(hwnd).back() == WM_ERASEBKGND);
}

TEST_F(WindowManagerTest, RedrawStylesDecideWhatASizeChangeRepaints)
{
    struct Case {
        const char* name;
        UINT style;
        int w, h;              // new client size, from 100 x 100
        int black_w, black_h;  // what keeps its old (black) pixels
    };
    // A redraw style repaints the whole client, but only when its own dimension changes.
    // CS_VREDRAW with a new width of 150 keeps the old 100 x 100 and paints just the strip from
    // column 100 to 149. Shrinking without a style uncovers nothing, so the 50 x 50 that is left
    // stays black.
    const Case cases[] = {
        {"both styles, wider", CS_HREDRAW | CS_VREDRAW, 150, 100, 0, 0},
        {"both styles, narrower", CS_HREDRAW | CS_VREDRAW, 50, 100, 0, 0},
        {"horizontal only, taller", CS_HREDRAW, 100, 150, 100, 100},
        {"horizontal only, wider", CS_HREDRAW, 150, 100, 0, 0},
        {"vertical only, wider", CS_VREDRAW, 150, 100, 100, 100},
        {"none, larger", 0, 150, 150, 100, 100},
        {"none, smaller", 0, 50, 50, 50, 50},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The redraw style belongs to the class, not the window, so each case registers a class
        // under a new name.
        const std::string cls = "redraw " + std::to_string(n++);
        register_class(c.style, WHITE_BRUSH, cls.c_str());
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139, cls.c_str());
        ShowWindow(hwnd, SW_SHOW);
        // Clears the paint still due from showing the window. Left pending, it would run in the
        // message loop below and cover the black marks with white, whatever the style.
        UpdateWindow(hwnd);
        HDC hdc = GetDC(hwnd);
        RECT all{0, 0, 100, 100};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

        // The times are relative to now() because the clock runs on from case to case. The 10 ms
        // after the resize leave room for the repaint it causes.
        vl::headless::at(vl::headless::now() + 10ms, vl::headless::resize(c.w, c.h));
        ASSERT_TRUE(run_until(vl::headless::now() + 20ms));

        const auto px = vl::headless::window_pixels(hwnd);
        ASSERT_TRUE(px) << c.name;
        ASSERT_EQ(px->width, c.w) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool kept = x < c.black_w && y < c.black_h;
                ASSERT_EQ(px->at(x, y), kept ? kBlack : kWhite) << c.name << " at " << x << "," << y;
            }
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowManagerTest, DrawingIsPresentedOnceBeforeEachWait)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // Ticks fall at 100, 200 and so on up to 1000 ms. Running to 1050 stops halfway between two
    // ticks, so the count of 10 doesn't hang on whether a tick at the very end is included.
    const UINT_PTR timer = SetTimer(hwnd, 1, 100, nullptr);
    ASSERT_NE(timer, 0u);
    int ticks = 0;
    procedure() = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_TIMER) {
            ++ticks;
            HDC hdc = GetDC(h);
            RECT rc{0, 0, 10, 10};
            // Five fills per tick, ending on gray. Presenting after every call would add 50 over
            // the run instead of 10.
            for (int i = 0; i < 5; ++i)
                FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(i % 2 ? BLACK_BRUSH : GRAY_BRUSH)));
        }
        return DefWindowProcA(h, msg, w, l);
    };
    // Read after the first paint but before the first wait, so that paint is drawn and not yet
    // presented, and its present falls within the difference.
    const auto before = vl::headless::native_window(hwnd)->presents;
    ASSERT_TRUE(run_until(1050ms));
    EXPECT_EQ(ticks, 10);
    // The first present shows the creation-time paint; then one per tick,
    // however many drawing calls the tick made.
    EXPECT_EQ(vl::headless::native_window(hwnd)->presents - before, 1u + 10u);
}

}  // namespace
}  // namespace wm_test
