// Vintalume: a dog runs on the spot in front of a sliding fence.
#include "main_window.h"

#include "../res/resource.h"

namespace {
const char kClassName[] = "Window Class";
const char kCaption[] = "Vintalume....";
const int kWindowWidth = 320;
// The outer size, caption and borders included, so the client area is smaller.
const int kWindowHeight = 750;
// Without a class or a window nothing would ever post the quit message.
const int kExitNoWindow = 1;
}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    WNDCLASSEXA wc;
    wc.cbSize = sizeof(wc);
    // A change of either dimension invalidates the whole client area, not just the newly uncovered
    // strip.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(NULL, IDI_WINLOGO);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = kClassName;
    wc.hIconSm = LoadIconA(hInstance, MAKEINTRESOURCEA(IDI_MAIN_ICON));

    if (!RegisterClassExA(&wc))
        return kExitNoWindow;

    // WM_CREATE is handled inside this call, so the scene is already set up when the handle comes
    // back.
    HWND hwnd = CreateWindowExA(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                kWindowWidth, kWindowHeight, NULL, NULL, hInstance, NULL);
    if (hwnd == NULL)
        return kExitNoWindow;

    ShowWindow(hwnd, nShowCmd);
    UpdateWindow(hwnd);

    MSG msg;
    // GetMessageA returns 0 for WM_QUIT, which ReleaseScene posts while the window is being
    // destroyed.
    while (GetMessageA(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // For WM_QUIT, wParam holds the code given to PostQuitMessage, here 0.
    return (int)msg.wParam;
}
