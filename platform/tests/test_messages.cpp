// The message queue: what a fetch takes first, the quit message, filters,
// sending and posting, key translation, and the modal loop of a message box.
#include "wm_fixture.h"

namespace wm_test {
namespace {

// The timer and both keys are ready at 10 ms, so the order of the fetches shows the queue's
// priorities and not the order of arrival. WM_USER is posted after 'B' has arrived and still comes
// before it.
TEST_F(WindowManagerTest, FetchTakesPostedThenInputThenPaintThenTimers)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    // Uses up the paint that showing the window asks for, so the WM_PAINT seen later comes from
    // the InvalidateRect in the procedure.
    UpdateWindow(hwnd);
    SetTimer(hwnd, 1, 10, nullptr);
    // At 10 ms the timer falls due and two keys arrive together; the first
    // key's handling posts a message and invalidates the window.
    at(10ms, key_down('A'));
    at(10ms, key_down('B'));
    bool first = true;
    procedure() = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_KEYDOWN && first) {
            // Without this flag the second key would post and invalidate as well, and another
            // WM_USER would come between 'B' and the paint.
            first = false;
            PostMessageA(h, WM_USER, 0, 0);
            InvalidateRect(h, nullptr, TRUE);
        }
        // WM_PAINT has to reach the default procedure, which validates the window; left invalid,
        // it would yield paint after paint and hold back the timer.
        return DefWindowProcA(h, msg, w, l);
    };
    start_message_log();
    MSG msg;
    std::vector<std::pair<UINT, WPARAM>> taken;
    // The timer repeats, so the loop needs a bound of its own: the five messages expected.
    for (int i = 0; i < 5 && GetMessageA(&msg, nullptr, 0, 0); ++i) {
        taken.emplace_back(msg.message, msg.message == WM_KEYDOWN ? msg.wParam : 0);
        DispatchMessageA(&msg);
    }
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, 'A'}, {WM_USER, 0}, {WM_KEYDOWN, 'B'}, {WM_PAINT, 0}, {WM_TIMER, 0},
    };
    EXPECT_EQ(taken, expected);
}

// The procedure posts again on its first four WM_USER messages, which with the one posted below
// makes five. Each new one is in the queue before the next fetch, so the tick comes sixth.
TEST_F(WindowManagerTest, TimersWaitWhileOtherMessagesKeepComing)
{
    HWND hwnd = make_window();
    SetTimer(hwnd, 1, 10, nullptr);
    int reposts = 0;
    procedure() = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_USER && ++reposts < 5)
            PostMessageA(h, WM_USER, 0, 0);
        return DefWindowProcA(h, msg, w, l);
    };
    ASSERT_TRUE(run_until(15ms));  // the timer is due now
    PostMessageA(hwnd, WM_USER, 0, 0);
    vl::headless::start_message_log();
    MSG msg;
    std::vector<UINT> taken;
    for (int i = 0; i < 6 && GetMessageA(&msg, nullptr, 0, 0); ++i) {
        taken.push_back(msg.message);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_USER, WM_USER, WM_USER, WM_USER, WM_TIMER}));
}

TEST_F(WindowManagerTest, QuitComesAfterPostedMessagesWithItsCode)
{
    HWND hwnd = make_window();
    PostMessageA(hwnd, WM_USER, 1, 0);
    PostQuitMessage(3);
    // Posted after the quit and still fetched before it: PostQuitMessage leaves a mark that counts
    // only once the posted messages are gone. With no window given, the message arrives with a
    // null hwnd.
    PostMessageA(nullptr, WM_USER + 1, 2, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.hwnd, hwnd);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(msg.hwnd, nullptr);
    // GetMessageA returns 0 for WM_QUIT but fills in the message all the same, so the exit code
    // can be read from wParam.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);

    // A posted WM_QUIT ends the loop the same way.
    PostMessageA(nullptr, WM_QUIT, 4, 0);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(WindowManagerTest, FiltersTakeOnlyWhatTheyName)
{
    HWND a = make_window();
    HWND b = make_window();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 5, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    MSG msg;
    // The window filter passes over the message for a, although it was posted first. The range
    // filter after it passes over that message too, and it stays queued until a fetch without
    // filters.
    ASSERT_TRUE(GetMessageA(&msg, b, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 2));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.hwnd, a);

    // An error gives -1, which is not 0: a loop that only tests for non-zero would carry on. A
    // destroyed window as the filter is such an error too.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    DestroyWindow(b);
    EXPECT_EQ(GetMessageA(&msg, b, 0, 0), -1);
}

TEST_F(WindowManagerTest, SendCallsAtOncePostWaitsForTheLoop)
{
    HWND hwnd = make_window();
    std::vector<UINT> seen;
    procedure() = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Only the test's own messages are recorded and answered; those of the window's normal
        // life go on to the default procedure.
        if (msg >= WM_USER) {
            seen.push_back(msg);
            return static_cast<LRESULT>(w * 2);
        }
        return DefWindowProcA(h, msg, w, l);
    };
    // The procedure runs inside the call and its result comes back: 21 * 2 = 42. The posted
    // message below is not seen until it is dispatched.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 21, 0), 42);
    EXPECT_TRUE(PostMessageA(hwnd, WM_USER + 1, 0, 0));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER}));
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

// The return value says whether the message was a key message, not whether a character came of it:
// F4 and the key releases give TRUE and post nothing. Letters come out in lower case, as no Shift
// is held.
TEST_F(WindowManagerTest, TranslateTurnsKeysIntoCharacters)
{
    HWND hwnd = make_window();
    struct Case {
        UINT message;
        WPARAM key;
        BOOL translated;
        UINT character_message;  // 0: none posted
        WPARAM character;
    };
    const Case cases[] = {
        {WM_KEYDOWN, 'A', TRUE, WM_CHAR, 'a'},
        {WM_KEYDOWN, '7', TRUE, WM_CHAR, '7'},
        {WM_KEYDOWN, VK_RETURN, TRUE, WM_CHAR, '\r'},
        {WM_SYSKEYDOWN, 'X', TRUE, WM_SYSCHAR, 'x'},
        {WM_KEYDOWN, VK_F4, TRUE, 0, 0},
        {WM_KEYUP, 'A', TRUE, 0, 0},
        {WM_SYSKEYUP, VK_MENU, TRUE, 0, 0},
        {WM_LBUTTONDOWN, 0, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        MSG in{};
        in.hwnd = hwnd;
        in.message = c.message;
        in.wParam = c.key;
        EXPECT_EQ(TranslateMessage(&in), c.translated) << c.message << " " << c.key;
        // Posted messages keep their order, so a character must come out before this marker.
        // Finding the marker next proves that nothing more was posted, and the fetch never has to
        // wait on an empty queue.
        PostMessageA(hwnd, WM_USER, 0, 0);  // marks the end of what the translation posted
        MSG out;
        ASSERT_TRUE(GetMessageA(&out, nullptr, 0, 0));
        if (c.character_message != 0) {
            EXPECT_EQ(out.message, c.character_message) << c.message << " " << c.key;
            EXPECT_EQ(out.wParam, c.character) << c.message << " " << c.key;
            ASSERT_TRUE(GetMessageA(&out, nullptr, 0, 0));
        }
        EXPECT_EQ(out.message, static_cast<UINT>(WM_USER)) << c.message << " " << c.key;
    }
    EXPECT_FALSE(TranslateMessage(nullptr));
}

// ---------------------------------------------------------------- message boxes
TEST_F(WindowManagerTest, ABoxRunsTheOwnersTicksUntilOkIsPressed)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    SetTimer(hwnd, 1, 100, nullptr);
    answer_boxes_after(550ms);
    EXPECT_EQ(MessageBoxA(hwnd, "Can't find the tile bitmap!", "Error", MB_OK), IDOK);
    EXPECT_EQ(now(), 550ms);
    EXPECT_EQ(logged(hwnd, WM_TIMER).size(), 5u);

    const auto records = boxes();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].owner, hwnd);
    EXPECT_EQ(records[0].caption, "Error");
    EXPECT_EQ(records[0].text, "Can't find the tile bitmap!");
    EXPECT_EQ(records[0].shown, 0ms);
    EXPECT_EQ(records[0].answered, std::optional<Millis>(550ms));
    EXPECT_FALSE(records[0].open);
}

TEST_F(WindowManagerTest, TheOwnerRefusesInputWhileItsBoxIsOpen)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    // All four events fall before the answer at 400 ms, so they arrive while the box is open.
    at(100ms, close());
    at(150ms, alt_f4());
    at(200ms, click(5, 5));
    at(300ms, resize(200, 200));  // the frame still follows the user
    answer_boxes_after(400ms);
    MessageBoxA(hwnd, "text", "caption", MB_OK);
    // The window outlives both the close and Alt+F4, and neither even reaches its procedure as a
    // message.
    ASSERT_TRUE(native_window(hwnd));
    EXPECT_TRUE(logged(hwnd, WM_SYSCOMMAND).empty());
    EXPECT_TRUE(logged(hwnd, WM_SYSKEYDOWN).empty());
    EXPECT_TRUE(logged(hwnd, WM_LBUTTONDOWN).empty());
    EXPECT_EQ(logged(hwnd, WM_SIZE).back().lParam, MAKELPARAM(200, 200));

    // Answered: the window takes input again.
    at(now() + 10ms, close());
    ASSERT_TRUE(run_until(now() + 20ms));
    EXPECT_FALSE(native_window(hwnd));
}

TEST_F(WindowManagerTest, BoxesComeOneAfterAnother)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    answer_boxes_after(200ms);
    MessageBoxA(hwnd, "first", "Error", MB_OK);
    MessageBoxA(hwnd, "second", "Error", MB_OK);
    const auto records = boxes();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "first");
    EXPECT_EQ(records[1].text, "second");
    EXPECT_EQ(records[1].order, 2);
    // The second box opens at the very time the first is answered, so no time passes between them.
    // The order counts from 1.
    EXPECT_EQ(records[1].shown, *records[0].answered);
}

// With no answer arranged and no timer set, nothing can ever end the wait; the headless side
// throws instead of hanging the test.
TEST_F(WindowManagerTest, ABoxNobodyAnswersStalls)
{
    HWND hwnd = make_window();
    EXPECT_THROW(MessageBoxA(hwnd, "text", "caption", MB_OK), vl::headless::Stalled);
}

// The first tick, at 100 ms, posts the quit from within the box's loop. The box closes and returns
// 0 instead of a button id, and the quit with its code 9 is still there for the caller's own loop,
// which would otherwise never learn that it should end.
TEST_F(WindowManagerTest, QuitDuringABoxEndsItAndReachesTheOuterLoop)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    SetTimer(hwnd, 1, 100, nullptr);
    procedure() = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_TIMER)
            PostQuitMessage(9);
        return DefWindowProcA(h, msg, w, l);
    };
    EXPECT_EQ(MessageBoxA(hwnd, "text", "caption", MB_OK), 0);
    EXPECT_FALSE(boxes().at(0).open);
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 9u);
}

}  // namespace
}  // namespace wm_test
