// The main window's off-screen drawing surface.
#pragma once

#include "winapi.h"

// Bundles a window's handle, client rectangle, device contexts and bitmaps, so one pointer carries
// the state shared by the drawing calls.
struct BackBuffer {
    HWND hwnd;
    RECT rcClient;
    HBITMAP hbmBack;
    HGDIOBJ hbmPrevBack;
    HGDIOBJ hPrevSource;
    HDC hdcWindow;
    HDC hdcBack;
    HDC hdcSource;
};

extern BackBuffer g_backBuffer;

void InitBackBuffer(BackBuffer* pbb, HWND hwnd);
void ResizeBackBuffer(BackBuffer* pbb);
void BlitBackdrop(BackBuffer* pbb, HBITMAP hbmSource, LONG srcX);
void BlitStrip(BackBuffer* pbb, HBITMAP hbmSource, LONG srcY);
void PresentBackBuffer(BackBuffer* pbb, int clear);
// Works on a bare device context and its own copy of the rectangle, so it needs no BackBuffer.
void FillWithStockBrush(HDC hdc, RECT rc, int stockIndex);
