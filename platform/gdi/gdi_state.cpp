// The drawing-object tables and their stock objects.
#include "gdi/gdi_state.h"

#include <cstddef>

namespace vl {
namespace {

// Builds the process's one set of drawing-object tables, stock objects included, on the first call
// to gdi(). The resolve functions go through that same state, so whichever call comes first finds
// the stock objects in place.
struct StockBrush {
    int index;
    COLORREF color;
    bool hollow;
};

constexpr std::array kStockBrushes{
    StockBrush{WHITE_BRUSH, RGB(255, 255, 255), false},   StockBrush{LTGRAY_BRUSH, RGB(0xC0, 0xC0, 0xC0), false},
    StockBrush{GRAY_BRUSH, RGB(0x80, 0x80, 0x80), false}, StockBrush{DKGRAY_BRUSH, RGB(0x40, 0x40, 0x40), false},
    StockBrush{BLACK_BRUSH, RGB(0, 0, 0), false},         StockBrush{NULL_BRUSH, RGB(0, 0, 0), true},
};

}  // namespace

GdiState::GdiState() : bitmaps(HandleKind::Bitmap), dcs(HandleKind::DeviceContext), brushes(HandleKind::Brush)
{
    // Each handle is stored under its own stock index, so the order of the list is free and an
    // index without an entry stays null.
    for (const StockBrush& s : kStockBrushes)
        stock_brushes[static_cast<std::size_t>(s.index)] =
            to_handle<HBRUSH>(brushes.insert(Brush{s.color, s.hollow, true}));
    default_bitmap = to_handle<HBITMAP>(bitmaps.insert(*make_bitmap(1, 1, PixelFormat::Mono1, true)));
    deferred.reserve(16);  // so that drawing a frame allocates nothing
    waiting_windows.reserve(4);
}

GdiState& gdi()
{
    // The constructor must not reach gdi() itself: re-entering this initialisation is undefined.
    static GdiState state;
    return state;
}

Bitmap* resolve_bitmap(HBITMAP h)
{
    return gdi().bitmaps.resolve(h);
}

DeviceContext* resolve_dc(HDC h)
{
    return gdi().dcs.resolve(h);
}

Brush* resolve_brush(HBRUSH h)
{
    return gdi().brushes.resolve(h);
}

}  // namespace vl
