// The limits a caller or a user meets: window positions and sizes held to
// what the screen allows, thread timer ids given out again once killed, and
// the posted-message quota; and the frame the desktop says it draws.
#include "wm_fixture.h"

#include <climits>

#include "user/window_manager.h"

namespace wm_test {
namespace {

// The headless work area is 1920 x 1040: the largest outer size, so that the
// frame stays on the screen; the largest client is what the frame leaves of
// it, 1904 x 1001.
constexpr int kMaxClientW = 1904;
constexpr int kMaxClientH = 1001;

// (INT_MIN is CW_USEDEFAULT, the default position or size.)
struct CreationCase {
    const char* name;
    int x, y, w, h;
    RECT outer;  // what the window gets
};

class CreationLimits : public WindowManagerTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationLimits, PositionAndSizeStayWithinTheScreensLimits)
{
    const CreationCase& c = GetParam();
    HWND hwnd = CreateWindowExA(0, kClass, "limits", WS_OVERLAPPEDWINDOW, c.x, c.y, c.w, c.h, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(hwnd, nullptr);
    const vl::Window* w = vl::find_window(hwnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->normal_outer.left, c.outer.left);
    EXPECT_EQ(w->normal_outer.top, c.outer.top);
    EXPECT_EQ(w->normal_outer.right, c.outer.right);
    EXPECT_EQ(w->normal_outer.bottom, c.outer.bottom);
    const int cw = std::max<int>(0, c.outer.right - c.outer.left - 16);
    const int ch = std::max<int>(0, c.outer.bottom - c.outer.top - 39);
    RECT rc{};
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    EXPECT_EQ(rc.right, cw);
    EXPECT_EQ(rc.bottom, ch);
    // The native window has that client and is told the largest it may get.
    const auto native = vl::headless::native_window(hwnd);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->client_width, cw);
    EXPECT_EQ(native->client_height, ch);
    EXPECT_EQ(native->max_client_width, kMaxClientW);
    EXPECT_EQ(native->max_client_height, kMaxClientH);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CreationLimits,
    ::testing::Values(CreationCase{"ordinary", 10, 20, 320, 750, {10, 20, 330, 770}},
                      CreationCase{"largest_size", 0, 0, 1920, 1040, {0, 0, 1920, 1040}},
                      CreationCase{"the_work_area_and_a_frame", 0, 0, 1936, 1079, {0, 0, 1920, 1040}},
                      CreationCase{"huge_size", 0, 0, INT_MAX, INT_MAX, {0, 0, 1920, 1040}},
                      CreationCase{
                          "huge_size_at_default_place", CW_USEDEFAULT, 0, INT_MAX - 1, INT_MAX - 1, {0, 0, 1920, 1040}},
                      CreationCase{"x_near_int_max", INT_MAX - 1, 0, 320, 750, {32767, 0, 32767 + 320, 750}},
                      CreationCase{"y_near_int_max", 0, INT_MAX, 320, 750, {0, 32767, 320, 32767 + 750}},
                      CreationCase{"far_negative", INT_MIN + 1, -40000, 320, 750, {-32768, -32768, -32448, -32018}},
                      CreationCase{"negative_size", 5, 5, INT_MIN + 1, -1, {5, 5, 5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResizeCase {
    const char* name;
    int w, h;          // what the user sizes the native window to
    int got_w, got_h;  // the client it gets
};

class UserResizeLimits : public WindowManagerTest, public ::testing::WithParamInterface<ResizeCase> {};

// Where no window manager holds the user back, the native window can be
// sized past the limits: the window takes the largest client instead, and
// the native window is sized back to it.
TEST_P(UserResizeLimits, TheClientIsHeldAtTheLargestSize)
{
    using namespace vl::headless;
    const ResizeCase& c = GetParam();
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    start_message_log();
    // Twice: the second time the window has its largest size already, and
    // the native window must still be sized back.
    at(now() + 10ms, resize(c.w, c.h));
    at(now() + 15ms, resize(c.w, c.h));
    ASSERT_TRUE(run_until(now() + 20ms));
    const auto sizes = logged(hwnd, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(sizes[0].lParam), c.got_w);
    EXPECT_EQ(HIWORD(sizes[0].lParam), c.got_h);
    const auto px = window_pixels(hwnd);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, c.got_w);
    EXPECT_EQ(px->height, c.got_h);
    const auto native = native_window(hwnd);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->client_width, c.got_w);
    EXPECT_EQ(native->client_height, c.got_h);
}

INSTANTIATE_TEST_SUITE_P(Windows, UserResizeLimits,
                         ::testing::Values(ResizeCase{"within", 400, 600, 400, 600},
                                           ResizeCase{"largest", kMaxClientW, kMaxClientH, kMaxClientW, kMaxClientH},
                                           ResizeCase{"too_wide", 5000, 600, kMaxClientW, 600},
                                           ResizeCase{"the_servers_largest", 32767, 32767, kMaxClientW, kMaxClientH}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- thread timer ids
// There are 32,767 ids for timers without a window; one given out is given
// out again once its timer is killed, and when none is free SetTimer fails
// and starts nothing.
TEST_F(WindowManagerTest, ThreadTimerIdsAreGivenOutAgainOnceKilled)
{
    vl::headless::stop_message_log();
    constexpr std::size_t kIds = 32'767;
    std::vector<UINT_PTR> ids;
    for (std::size_t i = 0; i < kIds; ++i) {
        const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
        ASSERT_NE(id, 0u) << "timer " << i + 1;
        ids.push_back(id);
    }
    std::vector<UINT_PTR> sorted = ids;
    std::ranges::sort(sorted);
    EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end());
    EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), 0u);
    EXPECT_EQ(vl::headless::timer_count(nullptr), kIds);

    // One killed: its id is there again, and only that one.
    ASSERT_TRUE(KillTimer(nullptr, ids[1000]));
    EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), ids[1000]);
    EXPECT_EQ(SetTimer(nullptr, 0, 100, nullptr), 0u);

    // All killed: as many again can be set.
    for (UINT_PTR id : ids)
        ASSERT_TRUE(KillTimer(nullptr, id));
    EXPECT_EQ(vl::headless::timer_count(nullptr), 0u);
    for (std::size_t i = 0; i < kIds; ++i)
        ASSERT_NE(SetTimer(nullptr, 0, 100, nullptr), 0u) << "timer " << kIds + i + 1;
    EXPECT_EQ(vl::headless::timer_count(nullptr), kIds);
}

// A window's timers and the thread's keep apart, and a window's go with it.
TEST_F(WindowManagerTest, ManyTimersTickInDeadlineOrderAndEndWithTheirWindow)
{
    HWND a = make_window();
    HWND b = make_window();
    for (UINT_PTR id = 1; id <= 500; ++id) {
        ASSERT_EQ(SetTimer(a, id, 1000 + static_cast<UINT>(id), nullptr), id);
        ASSERT_EQ(SetTimer(b, id, 2000 + static_cast<UINT>(id), nullptr), id);
    }
    EXPECT_EQ(vl::headless::timer_count(a), 500u);
    ASSERT_TRUE(run_until(Millis(1003)));
    const auto ticks = logged(a, WM_TIMER);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].wParam, 1u);
    EXPECT_EQ(ticks[2].wParam, 3u);
    EXPECT_EQ(ticks[2].at, Millis(1003));
    DestroyWindow(a);
    EXPECT_EQ(vl::headless::timer_count(a), 0u);
    EXPECT_EQ(vl::headless::timer_count(b), 500u);
    EXPECT_TRUE(logged(b, WM_TIMER).empty());
}

// ---------------------------------------------------------------- posted messages
TEST_F(WindowManagerTest, AQueueHoldsTenThousandPostedMessages)
{
    vl::headless::stop_message_log();
    HWND hwnd = make_window();
    for (int i = 0; i < 10'000; ++i)
        ASSERT_TRUE(PostMessageA(i % 2 ? hwnd : nullptr, WM_USER, i, 0)) << "post " << i + 1;
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 10'000, 0));
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER, 10'000, 0));
    // One taken out: room for one more, in its turn at the end.
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessageA(hwnd, WM_USER, 10'001, 0));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 10'002, 0));
    WPARAM last = 0;
    for (int i = 0; i < 10'000; ++i) {
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        last = msg.wParam;
    }
    EXPECT_EQ(last, 10'001u);
}

// ---------------------------------------------------------------- the desktop's frame
struct FrameCase {
    const char* name;
    RECT frame;
    int client_w, client_h;  // the client inside the program's 320 x 750, which stays
};

class DesktopFrame : public WindowManagerTest, public ::testing::WithParamInterface<FrameCase> {};

// The desktop says what frame it draws: the outer size stays what the
// program asked for, the client is what the frame leaves. Another client can
// say any frame: one that would leave less than half of the outer size is
// not believed.
TEST_P(DesktopFrame, TheClientFitsTheOuterSizeInsideTheDesktopsFrame)
{
    using namespace vl::headless;
    const FrameCase& c = GetParam();
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    start_message_log();
    at(now() + 10ms, frame(c.frame.left, c.frame.top, c.frame.right, c.frame.bottom));
    ASSERT_TRUE(run_until(now() + 20ms));
    RECT rc{};
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    EXPECT_EQ(rc.right, c.client_w);
    EXPECT_EQ(rc.bottom, c.client_h);
    const auto native = native_window(hwnd);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->client_width, c.client_w);
    EXPECT_EQ(native->client_height, c.client_h);
    const bool changed = c.client_w != 304 || c.client_h != 711;
    EXPECT_EQ(logged(hwnd, WM_SIZE).size(), changed ? 1u : 0u);
    const vl::Window* w = vl::find_window(hwnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->normal_outer.right - w->normal_outer.left, 320);
    EXPECT_EQ(w->normal_outer.bottom - w->normal_outer.top, 750);
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopFrame,
                         ::testing::Values(FrameCase{"thin", {1, 24, 1, 1}, 318, 725},
                                           FrameCase{"the_cores_own", {8, 31, 8, 8}, 304, 711},
                                           FrameCase{"uneven", {3, 20, 5, 9}, 312, 721},
                                           FrameCase{"half_the_width", {80, 0, 80, 0}, 160, 750},
                                           FrameCase{"more_than_half_the_height", {0, 376, 0, 0}, 304, 711},
                                           FrameCase{"larger_than_the_window", {200, 400, 200, 400}, 304, 711},
                                           FrameCase{"the_largest_said", {0, 1024, 0, 1024}, 304, 711}),
                         [](const auto& info) { return std::string(info.param.name); });

// Said while maximised, the frame changes nothing until the restore, which
// comes back to the outer size the program asked for.
TEST_F(WindowManagerTest, AFrameSaidWhileMaximisedCountsFromTheRestore)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    start_message_log();
    at(now() + 10ms, frame(1, 24, 1, 1));
    ASSERT_TRUE(run_until(now() + 20ms));
    EXPECT_TRUE(logged(hwnd, WM_SIZE).empty());
    ShowWindow(hwnd, SW_RESTORE);
    RECT rc{};
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    EXPECT_EQ(rc.right, 318);
    EXPECT_EQ(rc.bottom, 725);
}

}  // namespace
}  // namespace wm_test
