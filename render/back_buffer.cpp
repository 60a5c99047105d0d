#include "back_buffer.h"

namespace {
// The back buffer starts this big so the creation-time present covers the
// largest client the animation ever composes into.
const int kInitialWidth = 600;
const int kInitialHeight = 1400;
const int kStripWidth = 320;
const int kStripHeight = 1400;
}  // namespace

BackBuffer g_backBuffer;

// Takes the window's DC once and builds the two memory DCs every frame is made with.
void InitBackBuffer(BackBuffer* pbb, HWND hwnd)
{
    pbb->hwnd = hwnd;
    pbb->hdcWindow = GetDC(hwnd);
    pbb->hdcBack = CreateCompatibleDC(pbb->hdcWindow);
    pbb->hdcSource = CreateCompatibleDC(pbb->hdcWindow);
    pbb->hbmBack = CreateCompatibleBitmap(pbb->hdcWindow, kInitialWidth, kInitialHeight);
    pbb->hbmPrevBack = SelectObject(pbb->hdcBack, pbb->hbmBack);
}

// Replaces the back-buffer bitmap with one of the current client size.
void ResizeBackBuffer(BackBuffer* pbb)
{
    GetClientRect(pbb->hwnd, &pbb->rcClient);
    SelectObject(pbb->hdcBack, pbb->hbmPrevBack);
    DeleteObject(pbb->hbmBack);
    pbb->hbmBack = CreateCompatibleBitmap(pbb->hdcWindow, pbb->rcClient.right, pbb->rcClient.bottom);
    pbb->hbmPrevBack = SelectObject(pbb->hdcBack, pbb->hbmBack);
}

// ANDs the client-sized view of the backdrop that starts at column srcX into the back buffer.
void BlitBackdrop(BackBuffer* pbb, HBITMAP hbmSource, LONG srcX)
{
    pbb->hPrevSource = SelectObject(pbb->hdcSource, hbmSource);
    BitBlt(pbb->hdcBack, 0, 0, pbb->rcClient.right, pbb->rcClient.bottom, pbb->hdcSource, srcX, 0, SRCAND);
    SelectObject(pbb->hdcSource, pbb->hPrevSource);
}

// Combines the strip (or its mask) from row srcY on with what the back buffer holds.
void BlitStrip(BackBuffer* pbb, HBITMAP hbmSource, LONG srcY)
{
    pbb->hPrevSource = SelectObject(pbb->hdcSource, hbmSource);
    BitBlt(pbb->hdcBack, 0, 0, kStripWidth, kStripHeight, pbb->hdcSource, 0, srcY, SRCERASE);
    SelectObject(pbb->hdcSource, pbb->hPrevSource);
}

// Copies the composed frame to the window in one piece, then readies a white page.
void PresentBackBuffer(BackBuffer* pbb, int clear)
{
    BitBlt(pbb->hdcWindow, 0, 0, kInitialWidth, kInitialHeight, pbb->hdcBack, 0, 0, SRCCOPY);
    if (clear)
        FillWithStockBrush(pbb->hdcBack, pbb->rcClient, WHITE_BRUSH);
}

void FillWithStockBrush(HDC hdc, RECT rc, int stockIndex)
{
    HBRUSH hbr = (HBRUSH)GetStockObject(stockIndex);
    FillRect(hdc, &rc, hbr);
}
