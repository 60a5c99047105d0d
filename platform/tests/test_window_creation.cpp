// Windows: class registration, creation, and what a failed creation ends.
#include "wm_fixture.h"

#include <string>

namespace wm_test {
namespace {

using vl::headless::Shown;

// ---------------------------------------------------------------- classes
TEST_F(WindowManagerTest, RegisterClassRefusesBadRecordsAndDuplicates)
{
    // Each case starts from a record that would register and breaks one thing in it, so a refusal
    // can only come from that.
    struct Case {
        const char* name;
        std::function<void(WNDCLASSEXA&)> spoil;
    };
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
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = test_proc;
        // The cases that leave the name alone all use this one. That works because none of them
        // may register: if one did, the cases after it would be refused as duplicates and prove
        // nothing about their own fault.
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
    // The instance is part of a class's identity. The records above leave it null, which is why
    // kClass clashes there and is accepted here.
    wc.hInstance = reinterpret_cast<HINSTANCE>(0x400000);
    const ATOM atom = RegisterClassExA(&wc);
    EXPECT_NE(atom, 0);
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A class is found by its atom too, and only under its own instance.
    EXPECT_NE(
        CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", 0, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr),
        nullptr);
    EXPECT_EQ(CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

// ---------------------------------------------------------------- creation
TEST_F(WindowManagerTest, CreationSendsNcCreateThenCreateWithTheRecordBeforeReturning)
{
    CREATESTRUCTA seen{};
    std::string seen_name;
    RECT client_during_create{};
    int param = 7;
    procedure() = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_CREATE) {
            // The record is only there for the length of the message, so it is copied. The copy
            // holds just a pointer to the caption, which is why the text is put in a string of its
            // own.
            seen = *reinterpret_cast<const CREATESTRUCTA*>(l);
            seen_name = seen.lpszName;
            // Asked from inside WM_CREATE, to show that the handle already works and the client
            // size is settled before CreateWindowExA returns.
            GetClientRect(hwnd, &client_during_create);
        }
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

    // The style has no WS_VISIBLE, so creation sends these two and nothing about showing or
    // sizing.
    EXPECT_EQ(messages_to(hwnd), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(seen.hInstance, instance);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.cx, 320);
    EXPECT_EQ(seen.cy, 750);
    EXPECT_EQ(seen.style, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(seen_name, "Vintalume....");
    // The frame takes 16 pixels of the width and 39 of the height: 320 - 16 = 304 and 750 - 39 =
    // 711.
    EXPECT_EQ(client_during_create.right, 304);
    EXPECT_EQ(client_during_create.bottom, 711);

    // The native window exists as soon as creation succeeds, with its caption set, but stays
    // hidden until the window is shown.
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
    // The outer size is first held to the work area, then loses the 16 x 39 frame, and stops at
    // zero. So 1936 x 1079 becomes 1920 x 1040 and leaves 1904 x 1001, while 10 x 20 would leave
    // -6 x -19 and gives 0 x 0.
    const Case cases[] = {
        {320, 750, 304, 711},     {16, 39, 0, 0},  // all frame
        {10, 20, 0, 0},                            // smaller than the frame
        {-5, -5, 0, 0},                            // negative sizes count as none
        {1920, 1040, 1904, 1001},                  // the work area's size, the largest there is
        {1936, 1079, 1904, 1001},                  // more is held to it
    };
    for (const Case& c : cases) {
        HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, c.outer_w, c.outer_h);
        ASSERT_NE(hwnd, nullptr);
        // Filled with -1 so that the zeros expected in left and top must have been written by the
        // call.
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
    // How far creation got decides how it is undone. A window refused at WM_CREATE gets both
    // destroy messages; one refused at WM_NCCREATE gets only WM_NCDESTROY, so cleanup placed in
    // WM_DESTROY doesn't run for it.
    const Case cases[] = {
        {"WM_CREATE returns -1", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"WM_NCCREATE returns FALSE", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        vl::headless::start_message_log();
        HWND seen = nullptr;
        procedure() = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            // make_window returns null here, so the procedure is the only source of the handle. It
            // is stored before the refusal, since WM_NCCREATE may be both the first message and
            // the refused one.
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
    // With WS_VISIBLE creation does the showing itself, so WM_SHOWWINDOW and WM_SIZE follow
    // WM_CREATE without a ShowWindow call. ShowWindow's result tells whether the window was
    // visible before, not whether the call worked, hence TRUE for the second showing.
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(vl::headless::native_window(hwnd)->shown, Shown::Normal);
    EXPECT_TRUE(in_order(messages_to(hwnd), {WM_CREATE, WM_SHOWWINDOW, WM_SIZE}));
    // Already visible: showing again reports that.
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
}

}  // namespace
}  // namespace wm_test
