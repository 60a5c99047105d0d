// The one set of drawing-object tables the process has, with its stock
// objects, and the handles' way into them.
#pragma once

#include <array>
#include <vector>

#include "base/handles.h"
#include "gdi/bitmap.h"
#include "gdi/brush.h"
#include "gdi/device_context.h"

namespace vl {

class WindowSurface;

struct GdiState {
    GdiState();

    HandleTable<Bitmap> bitmaps;
    HandleTable<DeviceContext> dcs;
    HandleTable<Brush> brushes;
    std::array<HBRUSH, NULL_BRUSH + 1> stock_brushes{};  // by stock index
    HBITMAP default_bitmap = nullptr;
    std::vector<HBITMAP> deferred;                // bitmaps with a uniform colour or pending blits
    std::vector<WindowSurface*> waiting_windows;  // window surfaces with a copy waiting
};

GdiState& gdi();

// The objects behind handles, for code inside platform/ only; null for a
// null, stale or other kind of handle. The pointers are valid until the next
// call that creates or deletes an object of that kind.
Bitmap* resolve_bitmap(HBITMAP h);
DeviceContext* resolve_dc(HDC h);
Brush* resolve_brush(HBRUSH h);

}  // namespace vl
