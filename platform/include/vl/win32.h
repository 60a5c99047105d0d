// The native stand-in for the USER32, GDI32 and WINMM calls Vintalume makes.
// Names, types and values are the ones the program is written against, so the
// same program source compiles here and against the real system headers.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

extern "C" {

// ---------------------------------------------------------------- basic types
typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint16_t WORD;
// Fixed at 32 bits, because `unsigned long` is 64 bits wide on many 64-bit systems.
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;
// As wide as a pointer, so a pointer cast into a WPARAM or LPARAM comes back whole.
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
// Red is in the low byte (0x00BBGGRR), the reverse of an Xrgb32 pixel, so convert with
// pixel_from_colorref() before storing one.
typedef DWORD COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque numbers, never dereferenced: the platform resolves each
// through its handle table, checking kind and generation.
#define VL_DECLARE_HANDLE(name) typedef struct name##__* name
// Each handle points to a struct of its own that is never defined, so passing an HDC where an HWND
// is expected does not compile.
VL_DECLARE_HANDLE(HWND);
VL_DECLARE_HANDLE(HDC);
VL_DECLARE_HANDLE(HBITMAP);
VL_DECLARE_HANDLE(HBRUSH);
VL_DECLARE_HANDLE(HPEN);
VL_DECLARE_HANDLE(HICON);
VL_DECLARE_HANDLE(HMENU);
VL_DECLARE_HANDLE(HINSTANCE);
#undef VL_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Being void*, it accepts a bitmap or brush handle without a cast; in C++ the way back needs one.
typedef void* HGDIOBJ;
typedef void* HANDLE;

// The right and bottom edges lie outside the rectangle: {0, 0, 4, 3} covers 4 x 3 pixels.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

// The WORD cast keeps 16 bits: 32512 becomes the pointer value 0x7F00, but 65537 becomes 1. The
// result must not be read as a string.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE     MAKEINTRESOURCEA
// True for a null pointer as well, since only the bits above the low 16 are tested.
#define IS_INTRESOURCE(p)   ((((ULONG_PTR)(p)) >> 16) == 0)
// RGB(0x12, 0x34, 0x56) is 0x00563412. The BYTE casts wrap values over 255, so 256 counts as 0.
#define RGB(r, g, b)        ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
// For 0x00C80140, LOWORD gives 320 and HIWORD 200. Both are unsigned: a packed -5 reads as 65531
// until it is cast to a signed 16-bit type.
#define LOWORD(l)           ((WORD)(((DWORD)(l)) & 0xffff))
#define HIWORD(l)           ((WORD)((((DWORD)(l)) >> 16) & 0xffff))
// `hi` is widened to DWORD before the shift, so a set bit 15 does not land in the sign bit of an
// int.
#define MAKELPARAM(lo, hi)  ((LPARAM)(DWORD)((WORD)(lo) | ((DWORD)(WORD)(hi) << 16)))

// ---------------------------------------------------------------- GDI
#define BLACKNESS   0x00000042u /* 0x00: 0        */
// Bits 16 to 23 hold the operation the raster loops compare with: (0x00CC0020 >> 16) & 0xFF is
// 0xCC.
#define NOTSRCERASE 0x001100A6u /* 0x11: ~(S | D) */
#define NOTSRCCOPY  0x00330008u /* 0x33: ~S       */
#define SRCERASE    0x00440328u /* 0x44: S & ~D   */
#define DSTINVERT   0x00550009u /* 0x55: ~D       */
#define SRCINVERT   0x00660046u /* 0x66: S ^ D    */
// The operation byte is a truth table whose bit number is 4P + 2S + D. S & D is 1 at bits 3 and 7,
// which makes 0x88; equal halves mean the pattern does not matter.
#define SRCAND      0x008800C6u /* 0x88: S & D    */
#define MERGEPAINT  0x00BB0226u /* 0xBB: ~S | D   */
#define SRCCOPY     0x00CC0020u /* 0xCC: S        */
#define SRCPAINT    0x00EE0086u /* 0xEE: S | D    */
#define WHITENESS   0x00FF0062u /* 0xFF: 1        */

#define WHITE_BRUSH  0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH   2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH  4
#define NULL_BRUSH   5
#define HOLLOW_BRUSH NULL_BRUSH

// RGB() leaves the top byte zero, so it cannot produce this value. As a pixel word, though, the
// same bits are white.
#define CLR_INVALID 0xFFFFFFFFu

HDC WINAPI GetDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// A new memory DC holds a monochrome bitmap, so passing one here yields a monochrome bitmap too;
// pass a window's DC to get a colour one.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Returns the object it replaces; keep that and select it back before deleting the new one.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ h);
HGDIOBJ WINAPI GetStockObject(int i);
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// When a monochrome bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
// bits the background colour.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);

// ---------------------------------------------------------------- USER
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;
typedef WNDCLASSEXA WNDCLASSEX;

// The fields run in the reverse order of CreateWindowExA's parameters, with cy before cx and y
// before x, so positional initialisation is easily swapped.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

#define WM_NULL        0x0000
#define WM_CREATE      0x0001
#define WM_DESTROY     0x0002
#define WM_MOVE        0x0003
#define WM_SIZE        0x0005
#define WM_ACTIVATE    0x0006
#define WM_SETFOCUS    0x0007
#define WM_KILLFOCUS   0x0008
#define WM_PAINT       0x000F
#define WM_CLOSE       0x0010
#define WM_QUIT        0x0012
#define WM_ERASEBKGND  0x0014
#define WM_SHOWWINDOW  0x0018
#define WM_NCCREATE    0x0081
#define WM_NCDESTROY   0x0082
#define WM_KEYDOWN     0x0100
#define WM_KEYUP       0x0101
#define WM_CHAR        0x0102
// The SYS key messages are their plain counterparts plus 4, and arrive for keys pressed while Alt
// is down.
#define WM_SYSKEYDOWN  0x0104
#define WM_SYSKEYUP    0x0105
#define WM_SYSCHAR     0x0106
#define WM_COMMAND     0x0111
#define WM_SYSCOMMAND  0x0112
#define WM_TIMER       0x0113
#define WM_MOUSEMOVE   0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP   0x0202
#define WM_USER        0x0400

#define SIZE_RESTORED  0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// The system uses the low four bits of WM_SYSCOMMAND's wParam, so mask before comparing: 0xF063 &
// 0xFFF0 is SC_CLOSE.
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE    0xF060
#define SC_RESTORE  0xF120

#define SW_HIDE            0
#define SW_SHOWNORMAL      1
#define SW_NORMAL          1
#define SW_SHOWMINIMIZED   2
#define SW_SHOWMAXIMIZED   3
#define SW_MAXIMIZE        3
#define SW_SHOWNOACTIVATE  4
#define SW_SHOW            5
#define SW_MINIMIZE        6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA          8
#define SW_RESTORE         9
#define SW_SHOWDEFAULT     10
#define SW_FORCEMINIMIZE   11

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

// Zero, so no bit test can detect it.
#define WS_OVERLAPPED       0x00000000L
#define WS_MAXIMIZEBOX      0x00010000L
#define WS_MINIMIZEBOX      0x00020000L
#define WS_THICKFRAME       0x00040000L
#define WS_SYSMENU          0x00080000L
// Two bits, 0x00800000 and 0x00400000; a window has a caption only when both are set.
#define WS_CAPTION          0x00C00000L
#define WS_VISIBLE          0x10000000L
// Adds up to 0x00CF0000. WS_VISIBLE is not part of it, so such a window stays hidden until it is
// shown.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define CW_USEDEFAULT ((int)0x80000000)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_WINLOGO     MAKEINTRESOURCE(32517)
// The same number as IDI_APPLICATION; whether LoadIconA or LoadCursorA gets it decides what it
// means.
#define IDC_ARROW       MAKEINTRESOURCE(32512)

#define MB_OK 0x00000000L
#define IDOK  1

#define VK_RETURN 0x0D
#define VK_MENU   0x12
#define VK_ESCAPE 0x1B
#define VK_F4     0x73

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx);
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lpRect);
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* lpRect, BOOL bErase);
// Returns 0 for WM_QUIT and -1 on error, so a loop testing only for nonzero keeps running after a
// failure.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
// Returns before the message is handled, so lParam must not point to the caller's locals;
// SendMessageA waits for the result.
BOOL WINAPI PostMessageA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR uIDEvent);
int WINAPI MessageBoxA(HWND hwnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

// ---------------------------------------------------------------- WINMM
#define SND_SYNC      0x00000000L
#define SND_ASYNC     0x00000001L
#define SND_NODEFAULT 0x00000002L
#define SND_MEMORY    0x00000004L
#define SND_LOOP      0x00000008L
#define SND_NOSTOP    0x00000010L
#define SND_PURGE     0x00000040L
// Contains the SND_MEMORY bit, 0x4, so compare all of its bits to tell the two apart.
#define SND_RESOURCE  0x00040004L

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

// ---------------------------------------------------------------- the program's entry
// The native start-up (platform/entry/entry.cpp) calls this exactly as the
// system's GUI start-up would.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

}  // extern "C"
