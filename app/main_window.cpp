/*
 * Ties the animated scene's life to the window's messages: creation starts the timer and sets up
 * the pictures and back buffer, a size change refits the buffer, a timer message draws the next
 * step, and destruction frees the pictures. The handles and the buffer are globals shared with the
 * render code, so WM_CREATE must have run before the first size or timer message.
 */
#include "main_window.h"

#include "../render/animator.h"
#include "../render/back_buffer.h"
#include "../res/resource.h"

namespace {
const UINT_PTR kAnimationTimer = 1;
const UINT kAnimationPeriodMs = 100;
// SND_LOOP needs SND_ASYNC beside it; a synchronous call would hold up window creation.
const DWORD kLoopSoundFlags = SND_RESOURCE | SND_LOOP | SND_ASYNC;
}  // namespace

// Starts the animation timer, loads the pictures and the sound, and sets up the back buffer.
static void OnCreate(HWND hwnd, const CREATESTRUCTA* lpcs)
{
    SetTimer(hwnd, kAnimationTimer, kAnimationPeriodMs, NULL);

    g_hbmFrames = LoadBitmapA(lpcs->hInstance, MAKEINTRESOURCEA(IDB_FRAME_STRIP));
    g_hbmFrameMask = LoadBitmapA(lpcs->hInstance, MAKEINTRESOURCEA(IDB_FRAME_MASK));
    g_hbmBackdrop = LoadBitmapA(lpcs->hInstance, MAKEINTRESOURCEA(IDB_BACKDROP));

    if (g_hbmFrames == NULL)
        MessageBoxA(hwnd, "Can't find the tile bitmap!", "Error", MB_OK);
    if (g_hbmBackdrop == NULL)
        MessageBoxA(hwnd, "Can't find the tile bitmap2!", "Error", MB_OK);

    PlaySoundA(MAKEINTRESOURCEA(IDR_LOOP_SOUND), NULL, kLoopSoundFlags);

    InitBackBuffer(&g_backBuffer, hwnd);
    FillWithStockBrush(g_backBuffer.hdcBack, g_backBuffer.rcClient, WHITE_BRUSH);
}

// Gives the back buffer's DC its first bitmap back, frees the pictures and ends the loop.
void ReleaseScene(void)
{
    SelectObject(g_backBuffer.hdcBack, g_backBuffer.hbmPrevBack);
    DeleteObject(g_hbmFrames);
    DeleteObject(g_hbmFrameMask);
    DeleteObject(g_hbmBackdrop);
    PostQuitMessage(0);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd, (const CREATESTRUCTA*)lParam);
        break;
    case WM_SIZE:
        ResizeBackBuffer(&g_backBuffer);
        break;
    case WM_TIMER:
        OnAnimationTick();
        break;
    case WM_DESTROY:
        ReleaseScene();
        break;
    }
    // Handled messages come here too; for WM_CREATE the default answer is 0, which lets creation
    // go on.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
