// Windows: show states and sizes, by the program's commands and the user's.
#include "wm_fixture.h"

#include <string>

namespace wm_test {
namespace {

using vl::headless::Shown;

// ---------------------------------------------------------------- show states
struct ShowCase {
    int command;
    Shown shown;
    // The kind that WM_SIZE must carry in its wParam.
    WPARAM size_kind;
    // The client size expected both in the message and from GetClientRect. When maximised it is
    // 1904 by 1001, so the frame takes 16 of the 1920 across and 39 of the 1040 down.
    int client_w, client_h;
};

// The work area is 1920 x 1040; a maximised window fills it, frame and all.
const ShowCase kShowCases[] = {
    {SW_SHOWNORMAL, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_SHOWDEFAULT, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_SHOW, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_SHOWNA, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_SHOWNOACTIVATE, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_RESTORE, Shown::Normal, SIZE_RESTORED, 304, 711},
    {SW_SHOWMINIMIZED, Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {SW_MINIMIZE, Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {SW_SHOWMINNOACTIVE, Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {SW_FORCEMINIMIZE, Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {SW_SHOWMAXIMIZED, Shown::Maximized, SIZE_MAXIMIZED, 1904, 1001},
};

// Each command gets a new window, because the test is about the change from hidden to first shown.
TEST_F(WindowManagerTest, FirstShowOfEveryCommandSendsSizeForItsState)
{
    for (const ShowCase& c : kShowCases) {
        vl::headless::start_message_log();
        HWND hwnd = make_window();
        ASSERT_NE(hwnd, nullptr);
        // ShowWindow returns whether the window was visible before the call, not whether the call
        // worked, so a first show gives false.
        EXPECT_FALSE(ShowWindow(hwnd, c.command)) << "command " << c.command << ": was hidden";

        const auto sizes = logged(hwnd, WM_SIZE);
        ASSERT_EQ(sizes.size(), 1u) << "command " << c.command;
        EXPECT_EQ(sizes[0].wParam, c.size_kind) << "command " << c.command;
        // The width is in the low word and the height in the high word: 304 by 711 packs to
        // 0x02C70130.
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(c.client_w, c.client_h)) << "command " << c.command;
        RECT rc;
        GetClientRect(hwnd, &rc);
        EXPECT_EQ(rc.right, c.client_w) << "command " << c.command;
        EXPECT_EQ(rc.bottom, c.client_h) << "command " << c.command;
        EXPECT_EQ(vl::headless::native_window(hwnd)->shown, c.shown) << "command " << c.command;

        // The same again: already visible, nothing changes, no WM_SIZE.
        EXPECT_TRUE(ShowWindow(hwnd, c.command)) << "command " << c.command;
        // The log has not been restarted, so the count of one is still the message from the first
        // show.
        EXPECT_EQ(logged(hwnd, WM_SIZE).size(), 1u) << "command " << c.command;
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowManagerTest, MinimiseAndMaximiseComeBackToTheEarlierSize)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    struct Step {
        int command;
        WPARAM kind;
        int w, h;
    };
    // The steps run on one window, each from the state that the last one left, so their order
    // matters. SW_RESTORE leads to different places: to normal after the first minimise, but to
    // maximised after the second, and only SW_SHOWNORMAL then brings back 304 by 711.
    const Step steps[] = {
        {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0},       {SW_RESTORE, SIZE_RESTORED, 304, 711},
        {SW_MAXIMIZE, SIZE_MAXIMIZED, 1904, 1001}, {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0},
        {SW_RESTORE, SIZE_MAXIMIZED, 1904, 1001},  // back to where it was minimised from
        {SW_SHOWNORMAL, SIZE_RESTORED, 304, 711},
    };
    for (const Step& s : steps) {
        // Restarted for each step, so that exactly one WM_SIZE has to come from this command.
        vl::headless::start_message_log();
        // True even when the step starts from minimised, because a minimised window still counts
        // as visible.
        EXPECT_TRUE(ShowWindow(hwnd, s.command));
        const auto sizes = logged(hwnd, WM_SIZE);
        ASSERT_EQ(sizes.size(), 1u) << "command " << s.command;
        EXPECT_EQ(sizes[0].wParam, s.kind) << "command " << s.command;
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(s.w, s.h)) << "command " << s.command;
    }
}

TEST_F(WindowManagerTest, HideAndUnknownCommands)
{
    HWND hwnd = make_window();
    EXPECT_FALSE(ShowWindow(hwnd, 42));  // not a command: nothing happens
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Hidden);
    EXPECT_TRUE(logged(hwnd, WM_SIZE).empty());
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Hidden);
    // Hiding a hidden window returns false, as the result tells of the state before the call.
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    // Shown again at the same size: visible, and no WM_SIZE.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Normal);
    // The single message is from the first SW_SHOW. Neither the hiding nor the second show added
    // one.
    EXPECT_EQ(logged(hwnd, WM_SIZE).size(), 1u);
}

TEST_F(WindowManagerTest, SystemCommandsChangeTheState)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    struct Step {
        WPARAM command;
        Shown shown;
        int w, h;
    };
    // Each row starts where the one before it ended, so both restores must lead back to the normal
    // size, once from maximised and once from minimised.
    const Step steps[] = {
        {SC_MAXIMIZE, Shown::Maximized, 1904, 1001},
        {SC_RESTORE, Shown::Normal, 304, 711},
        {SC_MINIMIZE, Shown::Minimized, 0, 0},
        {SC_RESTORE, Shown::Normal, 304, 711},
    };
    for (const Step& s : steps) {
        // SendMessageA returns only after the message has been handled, so the new state can be
        // checked at once without running a message loop.
        SendMessageA(hwnd, WM_SYSCOMMAND, s.command, 0);
        EXPECT_EQ(vl::headless::native_window(hwnd)->shown, s.shown) << std::hex << s.command;
        RECT rc;
        GetClientRect(hwnd, &rc);
        EXPECT_EQ(rc.right, s.w) << std::hex << s.command;
        EXPECT_EQ(rc.bottom, s.h) << std::hex << s.command;
    }
}

TEST_F(WindowManagerTest, TheUsersSizeChangesArriveAsSizeMessages)
{
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    using namespace vl::headless;
    // These calls only schedule the user's actions; they take place during run_until below.
    at(100ms, resize(400, 300));
    at(200ms, minimize());
    at(300ms, restore());
    at(400ms, maximize());
    at(500ms, restore());
    // Started after the first show, so that its WM_SIZE is not counted, and before the run that
    // brings the scheduled ones.
    start_message_log();
    // The limit lies past the last action at 500ms, so all five have happened by then.
    ASSERT_TRUE(run_until(600ms));

    struct Expected {
        WPARAM kind;
        int w, h;
        Millis at;
    };
    // Both restores go back to 400 by 300, the size the user chose, and not to the 304 by 711 that
    // the window was first shown with.
    const Expected expected[] = {
        {SIZE_RESTORED, 400, 300, 100ms},    {SIZE_MINIMIZED, 0, 0, 200ms},    {SIZE_RESTORED, 400, 300, 300ms},
        {SIZE_MAXIMIZED, 1904, 1001, 400ms}, {SIZE_RESTORED, 400, 300, 500ms},
    };
    const auto sizes = logged(hwnd, WM_SIZE);
    // This has to stop the test on a mismatch, because the loop below uses the number of messages
    // to index the expected list.
    ASSERT_EQ(sizes.size(), std::size(expected));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].wParam, expected[i].kind) << i;
        EXPECT_EQ(sizes[i].lParam, MAKELPARAM(expected[i].w, expected[i].h)) << i;
        // Each message carries the time of the action that caused it, with no delay in between.
        EXPECT_EQ(sizes[i].at, expected[i].at) << i;
    }
}

}  // namespace
}  // namespace wm_test
