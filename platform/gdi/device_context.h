// A device context: where its drawing lands and what it draws with.
#pragma once

#include "vl/win32.h"

namespace vl {

enum class DcKind { Memory, Window };

class WindowSurface;

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    WindowSurface* surface = nullptr;  // Window DCs: what it draws on, owned by the window manager
    HWND window = nullptr;             // Window DCs: whose surface that is, as a name only
    HBITMAP bitmap = nullptr;          // Memory DCs: the selected bitmap (the default bitmap at first)
    HBRUSH brush = nullptr;            // the selected brush (the white stock brush at first)
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
};

}  // namespace vl
