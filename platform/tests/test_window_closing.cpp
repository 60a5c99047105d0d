// Windows: the ways a window closes, what ends with it, and what a dead
// handle gets.
#include "wm_fixture.h"

#include <string>

namespace wm_test {
namespace {

// ---------------------------------------------------------------- closing
TEST_F(WindowManagerTest, EveryWayOfClosingEndsInDestroy)
{
    using namespace vl::headless;
    struct Case {
        const char* name;
        UserAction action;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"close box", close(), {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
        {"Alt+F4", alt_f4(), {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        HWND hwnd = make_window();
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        start_message_log();
        at(now() + 10ms, c.action);
        ASSERT_TRUE(run_until(now() + 20ms));
        EXPECT_EQ(messages_to(hwnd), c.expected) << c.name;
        const auto commands = logged(hwnd, WM_SYSCOMMAND);
        ASSERT_EQ(commands.size(), 1u) << c.name;
        EXPECT_EQ(commands[0].wParam, SC_CLOSE) << c.name;
        EXPECT_FALSE(native_window(hwnd)) << c.name;
    }
}

// Another client destroying the native window: the window is destroyed as
// DestroyWindow does it, so the program's teardown runs; no close is asked.
TEST_F(WindowManagerTest, ANativeWindowDestroyedByTheDesktopIsDestroyed)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    SetTimer(hwnd, 1, 10, nullptr);
    start_message_log();
    at(now() + 15ms, destroy_native());
    ASSERT_TRUE(run_until(now() + 40ms));
    const std::vector<UINT> got = messages_to(hwnd);
    const std::vector<UINT> ends{WM_DESTROY, WM_NCDESTROY};
    ASSERT_GE(got.size(), ends.size());
    EXPECT_EQ(std::vector<UINT>(got.end() - 2, got.end()), ends);
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](UINT m) { return m == WM_CLOSE || m == WM_SYSCOMMAND; }));
    EXPECT_EQ(logged(hwnd, WM_TIMER).size(), 1u);  // the tick at 10 ms, none after
    EXPECT_FALSE(native_window(hwnd));
}

// Destroyed by the desktop from inside a box its WM_CREATE opened: the
// teardown runs as for a window destroyed later, and the creator goes on to
// the quit that teardown posted with a dead handle instead of a failure, so
// the program ends as after any destroyed window. The program's own
// DestroyWindow during creation still makes the creation fail.
TEST_F(WindowManagerTest, ADestroyByTheDesktopDuringCreationEndsAsADestroyedWindow)
{
    using namespace vl::headless;
    struct Case {
        const char* name;
        bool by_desktop;
    };
    for (const Case c : {Case{"by the desktop", true}, Case{"by the program", false}}) {
        HWND created = nullptr;
        procedure() = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_CREATE) {
                created = hwnd;
                if (c.by_desktop)
                    MessageBoxA(hwnd, "text", "Error", MB_OK);
                else
                    DestroyWindow(hwnd);
            }
            if (msg == WM_DESTROY)
                PostQuitMessage(0);
            return DefWindowProcA(hwnd, msg, wp, lp);
        };
        on_box_shown([&](const BoxRecord& b) {
            at(now() + 5ms, UserAction{.kind = UserAction::Kind::Destroy, .window = b.owner});
        });
        HWND hwnd = make_window();
        on_box_shown(nullptr);
        ASSERT_NE(created, nullptr) << c.name;
        EXPECT_EQ(hwnd, c.by_desktop ? created : nullptr) << c.name;
        RECT rc;
        EXPECT_FALSE(GetClientRect(created, &rc)) << c.name << ": the handle is dead";
        EXPECT_EQ(messages_to(created).back(), static_cast<UINT>(WM_NCDESTROY)) << c.name;
        MSG msg;
        EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0) << c.name << ": the teardown's quit";
        if (c.by_desktop) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_FALSE(boxes()[0].open) << "the box goes with its owner";
        }
    }
}

TEST_F(WindowManagerTest, AKeyWithoutAltDoesNotClose)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    at(10ms, key_down(VK_F4));
    at(10ms, key_up(VK_F4));
    ASSERT_TRUE(run_until(20ms));
    EXPECT_TRUE(native_window(hwnd));
    EXPECT_TRUE(in_order(messages_to(hwnd), {WM_KEYDOWN, WM_KEYUP}));
    EXPECT_TRUE(logged(hwnd, WM_SYSCOMMAND).empty());
}

TEST_F(WindowManagerTest, DestroyEndsTheWindowsTimersAndQueuedMessages)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    SetTimer(hwnd, 1, 10, nullptr);
    SetTimer(hwnd, 2, 20, nullptr);
    PostMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(vl::headless::timer_count(hwnd), 2u);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(vl::headless::timer_count(hwnd), 0u);

    vl::headless::start_message_log();
    ASSERT_TRUE(run_until(200ms));
    EXPECT_TRUE(messages_to(hwnd).empty());
}

TEST_F(WindowManagerTest, DeadAndWrongKindHandlesAreRefused)
{
    HWND dead = make_window();
    ASSERT_TRUE(DestroyWindow(dead));
    HWND wrong_kind = reinterpret_cast<HWND>(GetStockObject(WHITE_BRUSH));
    HWND made_up = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234500));
    for (HWND h : {dead, wrong_kind, made_up, static_cast<HWND>(nullptr)}) {
        RECT rc{1, 2, 3, 4};
        EXPECT_FALSE(GetClientRect(h, &rc));
        EXPECT_EQ(rc.left, 1);
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        EXPECT_EQ(DefWindowProcA(h, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(GetDC(h), nullptr);
        if (h != nullptr) {
            EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
            EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
            EXPECT_EQ(SetTimer(h, 1, 100, nullptr), 0u);
            EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OK), 0);
        }
    }
}

}  // namespace
}  // namespace wm_test
