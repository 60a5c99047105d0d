// The test-only view of the drawing objects.
#include "vl/diagnostics.h"

#include "gdi/deferred_drawing.h"
#include "gdi/gdi_state.h"
#include "gdi/objects.h"

namespace vl::diagnostics {

// Answers each question by resolving the handle afresh and reading the object behind it, so a
// handle that does not resolve gives null, false, nullopt or an empty vector. The counts leave out
// stock bitmaps and brushes. Reading pixels is the one query with an effect: it settles the
// bitmap, which does the drawing that waits in it.
ObjectCounts live_objects()
{
    GdiState& g = gdi();
    ObjectCounts n;
    g.bitmaps.for_each([&n](std::uintptr_t, const Bitmap& bm) { n.bitmaps += bm.stock() ? 0 : 1; });
    g.dcs.for_each([&n](std::uintptr_t, const DeviceContext& dc) {
        (dc.kind == DcKind::Memory ? n.memory_dcs : n.window_dcs) += 1;
    });
    g.brushes.for_each([&n](std::uintptr_t, const Brush& br) { n.brushes += br.stock ? 0 : 1; });
    return n;
}

HBITMAP default_bitmap()
{
    // The qualifier matters: unqualified, the name would find this function and call itself
    // without end.
    return vl::default_bitmap();
}

bool is_stock_object(HGDIOBJ h)
{
    const auto kind = kind_of(h);
    if (kind == HandleKind::Bitmap) {
        const Bitmap* bm = resolve_bitmap(static_cast<HBITMAP>(h));
        return bm != nullptr && bm->stock();
    }
    if (kind == HandleKind::Brush) {
        const Brush* br = resolve_brush(static_cast<HBRUSH>(h));
        return br != nullptr && br->stock;
    }
    return false;
}

HBITMAP selected_bitmap(HDC hdc)
{
    const DeviceContext* dc = resolve_dc(hdc);
    return (dc != nullptr && dc->kind == DcKind::Memory) ? dc->bitmap : nullptr;
}

HBRUSH selected_brush(HDC hdc)
{
    const DeviceContext* dc = resolve_dc(hdc);
    return dc != nullptr ? dc->brush : nullptr;
}

HDC dc_holding(HBITMAP hbm)
{
    const Bitmap* bm = resolve_bitmap(hbm);
    return bm != nullptr ? bm->selected_into : nullptr;
}

HWND dc_window(HDC hdc)
{
    const DeviceContext* dc = resolve_dc(hdc);
    return (dc != nullptr && dc->kind == DcKind::Window) ? dc->window : nullptr;
}

std::optional<BitmapInfo> bitmap_info(HBITMAP hbm)
{
    const Bitmap* bm = resolve_bitmap(hbm);
    if (bm == nullptr)
        return std::nullopt;
    return BitmapInfo{bm->width(), bm->height(), bm->format() == PixelFormat::Mono1 ? 1 : 32};
}

std::optional<std::uint32_t> bitmap_pixel(HBITMAP hbm, int x, int y)
{
    Bitmap* bm = resolve_bitmap(hbm);
    if (bm == nullptr || x < 0 || y < 0 || x >= bm->width() || y >= bm->height())
        return std::nullopt;
    // The stored pixels may lag behind a recorded fill or blit, so they are read only after
    // settling.
    const PixelView s = settle(*bm);
    if (s.format == PixelFormat::Xrgb32)
        return s.row32(y)[static_cast<std::size_t>(x)];
    // The leftmost pixel is the top bit: x = 10 reads byte 1 and shifts it by 5, as 10 & 7 is 2.
    const unsigned byte = std::to_integer<unsigned>(s.row(y)[static_cast<std::size_t>(x >> 3)]);
    return (byte >> (7 - (x & 7))) & 1u;
}

std::vector<std::uint32_t> bitmap_pixels(HBITMAP hbm)
{
    std::vector<std::uint32_t> out;
    const auto info = bitmap_info(hbm);
    if (!info)
        return out;
    out.reserve(static_cast<std::size_t>(info->width) * static_cast<std::size_t>(info->height));
    // Rows go top to bottom, so pixel (x, y) lands at y * width + x. The bounds come from the
    // bitmap itself, so each lookup holds a value; the first one settles and later ones find
    // nothing waiting.
    for (int y = 0; y < info->height; ++y)
        for (int x = 0; x < info->width; ++x)
            out.push_back(*bitmap_pixel(hbm, x, y));
    return out;
}

}  // namespace vl::diagnostics
