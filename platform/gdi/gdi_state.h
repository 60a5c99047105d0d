// The one set of drawing-object tables the process has, with its stock objects.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "gdi/objects.h"

namespace vl {

struct GdiState {
    GdiState();

    HandleTable<Bitmap> bitmaps;
    HandleTable<DeviceContext> dcs;
    HandleTable<Brush> brushes;
    std::array<HBRUSH, NULL_BRUSH + 1> stock_brushes{};  // by stock index
    HBITMAP default_bitmap = nullptr;
    std::vector<HBITMAP> deferred;  // bitmaps with a uniform colour or pending blits
};

GdiState& gdi();

}  // namespace vl
