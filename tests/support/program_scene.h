// The program's scene set up as its main window's creation and first size
// change set it up, for code that drives the animator without the window
// procedure (unit tests, the benchmark, the preview renderer): the three
// pictures loaded into the animator's handles, and the back buffer for a
// window at its client size.
#pragma once

#include "render/animator.h"
#include "render/back_buffer.h"
#include "res/resource.h"

namespace test_support {

// Loads bitmaps 101, 102 and 103 of `module`, as creation does; whether all
// three loaded.
inline bool load_pictures(HMODULE module)
{
    g_hbmFrames = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_FRAME_STRIP));
    g_hbmFrameMask = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_FRAME_MASK));
    g_hbmBackdrop = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_BACKDROP));
    return g_hbmFrames != nullptr && g_hbmFrameMask != nullptr && g_hbmBackdrop != nullptr;
}

// The back buffer for `hwnd` as creation makes it (cleared white, from a
// record as the process starts with) and the first size change replaces it
// (at the client size, as created). The animation's offsets stay as they are.
inline void start_back_buffer(HWND hwnd)
{
    g_backBuffer = BackBuffer{};
    InitBackBuffer(&g_backBuffer, hwnd);
    FillWithStockBrush(g_backBuffer.hdcBack, g_backBuffer.rcClient, WHITE_BRUSH);
    ResizeBackBuffer(&g_backBuffer);
}

// Runs the message loop until it has waited once, so that what was drawn is
// presented.
inline void present_drawn()
{
    const UINT_PTR stop = SetTimer(nullptr, 0, 1, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == stop)
            break;
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, stop);
}

}  // namespace test_support
