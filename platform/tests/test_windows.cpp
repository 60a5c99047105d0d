// Windows: class registration, creation, show states and sizes, painting by
// the default processing, the ways a window closes, and what a dead handle
// gets.
#include "wm_fixture.h"

#include <string>

#include "resource_fixtures.h"
#include "vl/resources.h"

namespace wm_test {
namespace {

using vl::headless::Shown;

// ---------------------------------------------------------------- classes
TEST_F(WindowManagerTest, RegisterClassRefusesBadRecordsAndDuplicates)
{
    // Each case spoils one field of a record that is otherwise good, so a refusal can be put down
    // to that field alone.
    struct Case {
        const char* name;
        std::function<void(WNDCLASSEXA&)> spoil;
    };
    // The two duplicate cases rely on SetUp having registered kClass with a null instance, which
    // these records also leave null. "WM TEST" differs from "wm test" in letter case alone, so
    // class names must be compared without regard to case.
    const Case cases[] = {
        {"wrong cbSize", [](WNDCLASSEXA& wc) { wc.cbSize = sizeof(wc) - 4; }},
        {"no procedure", [](WNDCLASSEXA& wc) { wc.lpfnWndProc = nullptr; }},
        {"no name", [](WNDCLASSEXA& wc) { wc.lpszClassName = nullptr; }},
        {"empty name", [](WNDCLASSEXA& wc) { wc.lpszClassName = ""; }},
        {"negative extra bytes", [](WNDCLASSEXA& wc) { wc.cbWndExtra = -1; }},
        {"duplicate of the fixture's class", [](WNDCLASSEXA& wc) { wc.lpszClassName = kClass; }},
        {"duplicate in other letter case", [](WNDCLASSEXA& wc) { wc.lpszClassName = "WM TEST"; }},
    };
    for (const Case& c : cases) {
        // A new record each round keeps one case's damage out of the next.
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = test_proc;
        // No round manages to register this name, so a case that leaves it alone cannot be refused
        // as a duplicate by accident.
        wc.lpszClassName = "fresh class";
        c.spoil(wc);
        EXPECT_EQ(RegisterClassExA(&wc), 0) << c.name;
    }
    EXPECT_EQ(RegisterClassExA(nullptr), 0);

    // The same name under another instance is another class.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = kClass;
    // Any value other than null serves here, since the fixture registers kClass with a null
    // instance and the pair of name and instance must be new.
    wc.hInstance = reinterpret_cast<HINSTANCE>(0x400000);
    const ATOM atom = RegisterClassExA(&wc);
    EXPECT_NE(atom, 0);
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A class is found by its atom too, and only under its own instance.
    EXPECT_NE(CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", 0, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance,
                              nullptr),
              nullptr);
    // The fixture's class has the same name under the null instance, yet this atom must not lead
    // to it: the atom stands for the one registration that returned it.
    EXPECT_EQ(CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

// ---------------------------------------------------------------- creation
TEST_F(WindowManagerTest, CreationSendsNcCreateThenCreateWithTheRecordBeforeReturning)
{
    // The procedure fills these locals by reference while CreateWindowExA is still running, so
    // they must be declared before the window is made. TearDown drops the procedure once the test
    // body is done.
    CREATESTRUCTA seen{};
    std::string seen_name;
    RECT client_during_create{};
    int param = 7;
    procedure() = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_CREATE) {
            seen = *reinterpret_cast<const CREATESTRUCTA*>(l);
            // The copied record still holds just a pointer to the caption, so the text is copied
            // too and the later check does not depend on how long that pointer stays good.
            seen_name = seen.lpszName;
            GetClientRect(hwnd, &client_during_create);
        }
        // The default processing has to answer WM_NCCREATE. A plain 0 would be FALSE, which
        // refuses the window before WM_CREATE is sent.
        return DefWindowProcA(hwnd, msg, w, l);
    };
    const auto instance = reinterpret_cast<HINSTANCE>(0x400000);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = test_proc;
    wc.lpszClassName = "own instance";
    wc.hInstance = instance;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "own instance", "Vintalume....", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                320, 750, nullptr, nullptr, instance, &param);
    ASSERT_NE(hwnd, nullptr);

    // The list is exact: without WS_VISIBLE, creation sends no WM_SHOWWINDOW and no WM_SIZE.
    EXPECT_EQ(messages_to(hwnd), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(seen.hInstance, instance);
    // The pointer must come through unchanged. The value it points to is not looked at.
    EXPECT_EQ(seen.lpCreateParams, &param);
    // The record carries the outer size that was asked for, not the client size.
    EXPECT_EQ(seen.cx, 320);
    EXPECT_EQ(seen.cy, 750);
    EXPECT_EQ(seen.style, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(seen_name, "Vintalume....");
    // The client size is already settled when WM_CREATE arrives: 320 - 16 = 304 wide and 750 - 39
    // = 711 high.
    EXPECT_EQ(client_during_create.right, 304);
    EXPECT_EQ(client_during_create.bottom, 711);

    const auto native = vl::headless::native_window(hwnd);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->caption, "Vintalume....");
    EXPECT_EQ(native->shown, Shown::Hidden);
}

TEST_F(WindowManagerTest, ClientIsTheOuterSizeLessTheFrame)
{
    struct Case {
        int outer_w, outer_h, client_w, client_h;
    };
    // The frame takes 16 from the width and 39 from the height, and the result stops at zero. So
    // 10 x 20 gives 0 x 0 rather than -6 x -19, and 1936 x 1079 gives 1920 x 1040.
    const Case cases[] = {
        {320, 750, 304, 711},
        {16, 39, 0, 0},   // all frame
        {10, 20, 0, 0},   // smaller than the frame
        {-5, -5, 0, 0},   // negative sizes count as none
        {1936, 1079, 1920, 1040},  // the work area's size, the largest there is
    };
    for (const Case& c : cases) {
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, c.outer_w, c.outer_h);
        ASSERT_NE(hwnd, nullptr);
        // Starting from -1 shows that the call writes all four fields, even where the right answer
        // is 0.
        RECT rc{-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(hwnd, &rc));
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        EXPECT_EQ(rc.right, c.client_w) << c.outer_w << " x " << c.outer_h;
        EXPECT_EQ(rc.bottom, c.client_h) << c.outer_w << " x " << c.outer_h;
    }
}

TEST_F(WindowManagerTest, FailedCreationReturnsNullAndEndsTheWindow)
{
    struct Case {
        const char* name;
        UINT refused;
        LRESULT answer;
        std::vector<UINT> expected;
    };
    // A window refused at WM_CREATE already counts as created, so it gets WM_DESTROY and then
    // WM_NCDESTROY. One refused at WM_NCCREATE gets WM_NCDESTROY alone.
    const Case cases[] = {
        {"WM_CREATE returns -1", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"WM_NCCREATE returns FALSE", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        // The log starts afresh so that each case is compared with its own messages alone.
        vl::headless::start_message_log();
        HWND seen = nullptr;
        procedure() = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            // Creation returns null in these cases, so the procedure is the one place where the
            // test can learn the handle it asks about afterwards.
            seen = hwnd;
            if (msg == c.refused)
                return c.answer;
            return DefWindowProcA(hwnd, msg, w, l);
        };
        EXPECT_EQ(make_window(), nullptr) << c.name;
        EXPECT_EQ(messages_to(seen), c.expected) << c.name;
        EXPECT_FALSE(vl::headless::native_window(seen)) << c.name;
        RECT rc;
        EXPECT_FALSE(GetClientRect(seen, &rc)) << c.name;
    }
}

TEST_F(WindowManagerTest, VisibleStyleShowsAtCreation)
{
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // Nothing has called ShowWindow yet; WS_VISIBLE by itself makes creation show the window.
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Normal);
    EXPECT_TRUE(in_order(messages_to(hwnd), {WM_CREATE, WM_SHOWWINDOW, WM_SIZE}));
    // Already visible: showing again reports that.
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
}

// ---------------------------------------------------------------- show states
struct ShowCase {
    // One row gives a command and what a hidden window's first show with it must lead to: the
    // native state, the wParam of WM_SIZE and the client size.
    int command;
    Shown shown;
    WPARAM size_kind;
    // Maximised, the client is the work area less the frame: 1920 - 16 = 1904 and 1040 - 39 =
    // 1001. A minimised window has a client of 0 x 0.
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

TEST_F(WindowManagerTest, FirstShowOfEveryCommandSendsSizeForItsState)
{
    for (const ShowCase& c : kShowCases) {
        vl::headless::start_message_log();
        // Every command gets a window of its own, because the first show of a hidden window is
        // what is tested.
        HWND hwnd = make_window();
        ASSERT_NE(hwnd, nullptr);
        // ShowWindow returns whether the window was visible before the call, not whether the call
        // worked, so FALSE is the right answer here.
        EXPECT_FALSE(ShowWindow(hwnd, c.command)) << "command " << c.command << ": was hidden";

        const auto sizes = logged(hwnd, WM_SIZE);
        // This must stop the test on failure, as the next lines read sizes[0].
        ASSERT_EQ(sizes.size(), 1u) << "command " << c.command;
        EXPECT_EQ(sizes[0].wParam, c.size_kind) << "command " << c.command;
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(c.client_w, c.client_h)) << "command " << c.command;
        RECT rc;
        GetClientRect(hwnd, &rc);
        EXPECT_EQ(rc.right, c.client_w) << "command " << c.command;
        EXPECT_EQ(rc.bottom, c.client_h) << "command " << c.command;
        EXPECT_EQ(vl::headless::native_window(hwnd)->shown, c.shown) << "command " << c.command;

        // The same again: already visible, nothing changes, no WM_SIZE.
        EXPECT_TRUE(ShowWindow(hwnd, c.command)) << "command " << c.command;
        // The log was not restarted, so a count of one means the first show's WM_SIZE is still the
        // only one. The TRUE just before it also shows that a minimised window counts as visible.
        EXPECT_EQ(logged(hwnd, WM_SIZE).size(), 1u) << "command " << c.command;
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowManagerTest, MinimiseAndMaximiseComeBackToTheEarlierSize)
{
    HWND hwnd = make_window();
    // The window starts out visible and normal, so each step below finds it visible and ShowWindow
    // returns TRUE, even from the minimised state.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    struct Step {
        int command;
        WPARAM kind;
        int w, h;
    };
    // SW_RESTORE undoes one level. From minimised it returns to the state before, which is normal
    // the first time and maximised the second. SW_SHOWNORMAL then goes straight to normal, and 304
    // x 711 has survived the whole round.
    const Step steps[] = {
        {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0},         {SW_RESTORE, SIZE_RESTORED, 304, 711},
        {SW_MAXIMIZE, SIZE_MAXIMIZED, 1904, 1001},   {SW_MINIMIZE, SIZE_MINIMIZED, 0, 0},
        {SW_RESTORE, SIZE_MAXIMIZED, 1904, 1001},    // back to where it was minimised from
        {SW_SHOWNORMAL, SIZE_RESTORED, 304, 711},
    };
    for (const Step& s : steps) {
        // Restarting the log per step makes "exactly one WM_SIZE" a statement about that step.
        vl::headless::start_message_log();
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
    // The window was visible, so hiding it returns TRUE; hiding it again below returns FALSE.
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Hidden);
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    // Shown again at the same size: visible, and no WM_SIZE.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Normal);
    // The log has run since SetUp, so the single WM_SIZE is the one from the first SW_SHOW. Hiding
    // and showing at the same size added none.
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
    // SC_RESTORE is tried from both sides, after maximising and after minimising, and must give
    // back 304 x 711 each time.
    const Step steps[] = {
        {SC_MAXIMIZE, Shown::Maximized, 1904, 1001},
        {SC_RESTORE, Shown::Normal, 304, 711},
        {SC_MINIMIZE, Shown::Minimized, 0, 0},
        {SC_RESTORE, Shown::Normal, 304, 711},
    };
    for (const Step& s : steps) {
        // The test sets no procedure, so test_proc passes the command to DefWindowProcA, and the
        // default processing is what changes the state.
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
    // Times given to at() are absolute virtual times, and nothing happens until the message loop
    // runs. The size given to resize() is the client size, as the expected WM_SIZE values show.
    at(100ms, resize(400, 300));
    at(200ms, minimize());
    at(300ms, restore());
    at(400ms, maximize());
    at(500ms, restore());
    // Starting the log here leaves out the WM_SIZE that the first show sent.
    start_message_log();
    ASSERT_TRUE(run_until(600ms));

    struct Expected {
        WPARAM kind;
        int w, h;
        Millis at;
    };
    // The user's 400 x 300 replaces 304 x 711 as the normal size, so restoring from minimised and
    // from maximised both return to it.
    const Expected expected[] = {
        {SIZE_RESTORED, 400, 300, 100ms}, {SIZE_MINIMIZED, 0, 0, 200ms},  {SIZE_RESTORED, 400, 300, 300ms},
        {SIZE_MAXIMIZED, 1904, 1001, 400ms}, {SIZE_RESTORED, 400, 300, 500ms},
    };
    const auto sizes = logged(hwnd, WM_SIZE);
    ASSERT_EQ(sizes.size(), std::size(expected));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i].wParam, expected[i].kind) << i;
        EXPECT_EQ(sizes[i].lParam, MAKELPARAM(expected[i].w, expected[i].h)) << i;
        // The logged time must equal the scheduled one, so a message that arrives late fails even
        // if its content is right.
        EXPECT_EQ(sizes[i].at, expected[i].at) << i;
    }
}

// ---------------------------------------------------------------- painting
TEST_F(WindowManagerTest, UpdatePaintsTheInvalidPartWithTheClassBrushAtOnce)
{
    register_class(0, GRAY_BRUSH, "gray");
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139, "gray");  // client 100 x 100
    ShowWindow(hwnd, SW_SHOW);
    vl::headless::start_message_log();
    EXPECT_TRUE(UpdateWindow(hwnd));
    // WM_ERASEBKGND comes second because it is sent from within the default handling of WM_PAINT.
    // No message loop runs here: UpdateWindow delivers the paint itself.
    EXPECT_EQ(messages_to(hwnd), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(client_is(hwnd, kGray));

    // Validated: a second update paints nothing.
    vl::headless::start_message_log();
    UpdateWindow(hwnd);
    EXPECT_TRUE(messages_to(hwnd).empty());

    // Only what is invalidated is painted again.
    HDC hdc = GetDC(hwnd);
    RECT all{0, 0, 100, 100};
    // Drawing through GetDC leaves the window valid, so this black stays until something is
    // invalidated and shows which pixels the next update touches.
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT part{10, 20, 30, 50};
    // TRUE asks for the background to be erased, and erasing is what fills the part with the gray
    // class brush.
    InvalidateRect(hwnd, &part, TRUE);
    UpdateWindow(hwnd);
    const auto px = vl::headless::window_pixels(hwnd);
    ASSERT_TRUE(px);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Right and bottom edges lie outside a RECT, so {10, 20, 30, 50} covers x from 10 to
            // 29 and y from 20 to 49.
            const bool inside = x >= 10 && x < 30 && y >= 20 && y < 50;
            ASSERT_EQ(px->at(x, y), inside ? kGray : kBlack) << x << "," << y;
        }
}

TEST_F(WindowManagerTest, ErasingIsTheProceduresToSkip)
{
    procedure() = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_ERASEBKGND)
            return 1;  // "erased": nothing is filled
        return DefWindowProcA(hwnd, msg, w, l);
    };
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // Nothing has been drawn, so the pixels are still the zeros that kBlack stands for. Had the
    // default erase run, the fixture's white brush would show.
    EXPECT_TRUE(client_is(hwnd, kBlack));
    EXPECT_TRUE(messages_to(hwnd).back() == WM_ERASEBKGND);
}

TEST_F(WindowManagerTest, RedrawStylesDecideWhatASizeChangeRepaints)
{
    struct Case {
        const char* name;
        UINT style;
        int w, h;  // new client size, from 100 x 100
        int black_w, black_h;  // what keeps its old (black) pixels
    };
    // A style acts only when its own dimension changes. With CS_HREDRAW alone, growing from 100 x
    // 100 to 100 x 150 keeps the old black 100 x 100 and paints the new 50 rows white, while
    // growing to 150 x 100 repaints everything.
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
        // Class names must differ between rounds, since registering a duplicate is refused.
        const std::string cls = "redraw " + std::to_string(n++);
        register_class(c.style, WHITE_BRUSH, cls.c_str());
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 116, 139, cls.c_str());
        ShowWindow(hwnd, SW_SHOW);
        // The first white paint has to be done before the black fill; left pending, it would later
        // wipe out the black that marks the old pixels.
        UpdateWindow(hwnd);
        HDC hdc = GetDC(hwnd);
        RECT all{0, 0, 100, 100};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

        vl::headless::at(vl::headless::now() + 10ms, vl::headless::resize(c.w, c.h));
        // The loop runs 10 ms past the resize, so the WM_PAINT that follows it is dispatched
        // before the pixels are read.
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
    const UINT_PTR timer = SetTimer(hwnd, 1, 100, nullptr);
    ASSERT_NE(timer, 0u);
    int ticks = 0;
    procedure() = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_TIMER) {
            ++ticks;
            HDC hdc = GetDC(h);
            RECT rc{0, 0, 10, 10};
            // Five fills of one rectangle per tick show that presents are not counted per drawing
            // call.
            for (int i = 0; i < 5; ++i)
                FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(i % 2 ? BLACK_BRUSH : GRAY_BRUSH)));
        }
        return DefWindowProcA(h, msg, w, l);
    };
    // The count is taken before the loop has run, so the paint made by UpdateWindow is still
    // waiting to be presented and adds one to the difference.
    const auto before = vl::headless::native_window(hwnd)->presents;
    // The 100 ms timer fires at 100, 200 and so on up to 1000, ten times. Stopping at 1050 lies
    // between two ticks, so the count does not hang on which of two timers is served first.
    ASSERT_TRUE(run_until(1050ms));
    EXPECT_EQ(ticks, 10);
    // The first present shows the creation-time paint; then one per tick,
    // however many drawing calls the tick made.
    EXPECT_EQ(vl::headless::native_window(hwnd)->presents - before, 1u + 10u);
}

// ---------------------------------------------------------------- closing
TEST_F(WindowManagerTest, EveryWayOfClosingEndsInDestroy)
{
    using namespace vl::headless;
    struct Case {
        const char* name;
        UserAction action;
        std::vector<UINT> expected;
    };
    // Both ways meet at WM_SYSCOMMAND with SC_CLOSE. The default processing turns that into
    // WM_CLOSE, and WM_CLOSE into the destruction of the window.
    const Case cases[] = {
        {"close box", close(), {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
        {"Alt+F4", alt_f4(), {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        HWND hwnd = make_window();
        ShowWindow(hwnd, SW_SHOW);
        // Painting is finished before the log starts; a pending WM_PAINT would otherwise turn up
        // in the exact list of messages.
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
    // The time lies between the timer's first tick at 10 ms and its second at 20 ms, and the loop
    // then runs on to 40 ms so that a surviving timer would be noticed.
    at(now() + 15ms, destroy_native());
    ASSERT_TRUE(run_until(now() + 40ms));
    const std::vector<UINT> got = messages_to(hwnd);
    const std::vector<UINT> ends{WM_DESTROY, WM_NCDESTROY};
    // The next line steps back two from the end, which needs at least two entries. Only the tail
    // is compared, because the tick and a first paint may come before it.
    ASSERT_GE(got.size(), ends.size());
    EXPECT_EQ(std::vector<UINT>(got.end() - 2, got.end()), ends);
    EXPECT_TRUE(std::ranges::none_of(got, [](UINT m) { return m == WM_CLOSE || m == WM_SYSCOMMAND; }));
    EXPECT_EQ(logged(hwnd, WM_TIMER).size(), 1u);  // the tick at 10 ms, none after
    EXPECT_FALSE(native_window(hwnd));
}

TEST_F(WindowManagerTest, AKeyWithoutAltDoesNotClose)
{
    using namespace vl::headless;
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOW);
    // Without Alt the key arrives as WM_KEYDOWN rather than WM_SYSKEYDOWN, and the default
    // processing does not make a close command of it.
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
    // The loop does not run before DestroyWindow, so this message is still in the queue when its
    // window goes.
    PostMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(vl::headless::timer_count(hwnd), 2u);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(vl::headless::timer_count(hwnd), 0u);

    // The log starts after the destruction, so WM_DESTROY and WM_NCDESTROY are not in it and an
    // empty list is the right result.
    vl::headless::start_message_log();
    // In 200 ms the two timers would have come due about 20 and 10 times, so one that outlived the
    // window would show.
    ASSERT_TRUE(run_until(200ms));
    EXPECT_TRUE(messages_to(hwnd).empty());
}

TEST_F(WindowManagerTest, DeadAndWrongKindHandlesAreRefused)
{
    HWND dead = make_window();
    ASSERT_TRUE(DestroyWindow(dead));
    // This is a live handle, but to a brush, so a check that the handle merely exists is not
    // enough.
    HWND wrong_kind = reinterpret_cast<HWND>(GetStockObject(WHITE_BRUSH));
    HWND made_up = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234500));
    for (HWND h : {dead, wrong_kind, made_up, static_cast<HWND>(nullptr)}) {
        // The values are marks: a refused call must leave the caller's rectangle as it was.
        RECT rc{1, 2, 3, 4};
        EXPECT_FALSE(GetClientRect(h, &rc));
        EXPECT_EQ(rc.left, 1);
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        EXPECT_EQ(DefWindowProcA(h, WM_CLOSE, 0, 0), 0);
        // Null is among the handles tried, so GetDC gives no context for the whole screen either.
        EXPECT_EQ(GetDC(h), nullptr);
        // Null has a meaning of its own in these calls. SetTimer, for instance, then makes a timer
        // without a window, which run_until depends on, and MessageBoxA shows a box without an
        // owner.
        if (h != nullptr) {
            EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
            EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
            EXPECT_EQ(SetTimer(h, 1, 100, nullptr), 0u);
            // The call must return 0 at once; a box that really opened would wait for an answer.
            EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OK), 0);
        }
    }
}

// ---------------------------------------------------------------- icons and cursors
TEST_F(WindowManagerTest, SystemIconsAndCursorsAreShared)
{
    HICON logo = LoadIconA(nullptr, IDI_WINLOGO);
    ASSERT_NE(logo, nullptr);
    // Loading twice gives the same handle, not a second copy.
    EXPECT_EQ(LoadIconA(nullptr, IDI_WINLOGO), logo);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), logo);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "no such icon"), nullptr);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    // The casts let the two handles be compared whether or not HICON and HCURSOR are the same
    // type.
    EXPECT_NE(reinterpret_cast<void*>(arrow), reinterpret_cast<void*>(logo));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
}

TEST_F(WindowManagerTest, AModulesIconGroupBecomesTheWindowsIcon)
{
    // A 16 x 16 icon, so it cannot be mistaken for a 32 x 32 system icon.
    const std::vector<std::uint32_t> palette{0x000000, 0xFFFFFF};
    // Every pixel is palette entry 1, white.
    const std::vector<std::uint32_t> pixels(16 * 16, 1);
    const std::vector<std::uint32_t> mask(16 * 16, 0);
    const vl::test::Bytes image = vl::test::make_icon_image(16, 1, palette, pixels, mask);
    // The group holds no pixels, just a description of the image: its size in bytes and, last, the
    // number 1, under which the icon entry below is registered.
    const vl::test::Bytes group = vl::test::make_icon_group(
        {{16, 16, 2, 1, static_cast<std::uint32_t>(image.size()), 1}});
    const vl::ResourceEntry entries[] = {
        {vl::kRtIcon, std::uint16_t{1}, vl::kLangEnUs, image},
        {vl::kRtGroupIcon, std::uint16_t{32512}, vl::kLangEnUs, group},
    };
    const HMODULE module = vl::register_module(entries);
    HICON own = LoadIconA(module, MAKEINTRESOURCEA(32512));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(32512)), own);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), own);  // the same number without a module is the system's
    // A number the module lacks gives null, with no fallback to the system icons.
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCEA(32513)), nullptr);

    struct Case {
        const char* name;
        HICON large, small;
        int expected_size;  // 0: no icon
    };
    // The small icon wins when there is one, giving 16 although the large one is 32. Without it
    // the large icon is used at its own size.
    const Case cases[] = {
        {"small icon from the module", LoadIconA(nullptr, IDI_WINLOGO), own, 16},
        {"large icon only", LoadIconA(nullptr, IDI_WINLOGO), nullptr, 32},
        {"none", nullptr, nullptr, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string cls = "icon " + std::to_string(n++);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = test_proc;
        wc.lpszClassName = cls.c_str();
        wc.hIcon = c.large;
        wc.hIconSm = c.small;
        ASSERT_NE(RegisterClassExA(&wc), 0);
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 320, 750, cls.c_str());
        EXPECT_EQ(vl::headless::native_window(hwnd)->icon_width, c.expected_size) << c.name;
        EXPECT_EQ(vl::headless::native_window(hwnd)->icon_height, c.expected_size) << c.name;
    }
    // TearDown only clears the procedure and stops the log, so the test takes its module out
    // itself.
    vl::unregister_module(module);
}

}  // namespace
}  // namespace wm_test
