// A small fixture for the window manager's tests: a fresh headless session,
// a test class whose procedure a test can take over, and a way to run the
// message loop for a stretch of virtual time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "vl/diagnostics.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/win32.h"

namespace wm_test {

using vl::headless::Millis;
using namespace std::chrono_literals;

// What a test's window procedure does; unset: the default processing.
inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>& procedure()
{
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> p;
    return p;
}

inline LRESULT CALLBACK test_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (procedure())
        return procedure()(hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline constexpr char kClass[] = "wm test";

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vl::headless::install();
        procedure() = nullptr;
        register_class(CS_HREDRAW | CS_VREDRAW, WHITE_BRUSH);
        vl::headless::start_message_log();
    }

    void TearDown() override
    {
        procedure() = nullptr;
        vl::headless::stop_message_log();
    }

    static void register_class(UINT style, int stock_brush, const char* name = kClass)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.style = style;
        wc.lpfnWndProc = test_proc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(stock_brush));
        wc.lpszClassName = name;
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    // A window of outer size 320 x 750 (client 304 x 711), not yet shown.
    static HWND make_window(DWORD style = WS_OVERLAPPEDWINDOW, int w = 320, int h = 750, const char* cls = kClass)
    {
        return CreateWindowExA(0, cls, "caption", style, CW_USEDEFAULT, CW_USEDEFAULT, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // Runs the message loop until virtual time `until`, dispatching what comes.
    // Returns false if the quit message came first.
    static bool run_until(Millis until)
    {
        const Millis now = vl::headless::now();
        const UINT wait = static_cast<UINT>(std::max<Millis::rep>((until - now).count(), 10));
        const UINT_PTR stop = SetTimer(nullptr, 0, wait, nullptr);
        MSG msg;
        for (;;) {
            if (!GetMessageA(&msg, nullptr, 0, 0))
                return false;
            if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == stop)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        KillTimer(nullptr, stop);
        return true;
    }

    // The messages a window's procedure got, in order, from the log.
    static std::vector<UINT> messages_to(HWND hwnd)
    {
        std::vector<UINT> out;
        for (const auto& m : vl::headless::message_log())
            if (m.hwnd == hwnd)
                out.push_back(m.message);
        return out;
    }

    static std::vector<vl::headless::LoggedMessage> logged(HWND hwnd, UINT message)
    {
        std::vector<vl::headless::LoggedMessage> out;
        for (const auto& m : vl::headless::message_log())
            if (m.hwnd == hwnd && m.message == message)
                out.push_back(m);
        return out;
    }

    // Whether every pixel of the window's client area is `pixel`.
    static bool client_is(HWND hwnd, std::uint32_t pixel)
    {
        const auto px = vl::headless::window_pixels(hwnd);
        if (!px)
            return false;
        for (int y = 0; y < px->height; ++y)
            for (int x = 0; x < px->width; ++x)
                if (px->at(x, y) != pixel)
                    return false;
        return true;
    }
};

inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBlack = 0x00000000u;
inline constexpr std::uint32_t kGray = 0x00808080u;

// Is `sub` found in `all` in this order (other entries may come between)?
inline bool in_order(const std::vector<UINT>& all, const std::vector<UINT>& sub)
{
    auto it = all.begin();
    for (UINT m : sub) {
        it = std::find(it, all.end(), m);
        if (it == all.end())
            return false;
        ++it;
    }
    return true;
}

}  // namespace wm_test
