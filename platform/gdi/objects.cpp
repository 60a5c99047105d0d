// The calls that create, select and delete the drawing objects.
#include "gdi/objects.h"

#include <optional>
#include <utility>

#include "gdi/deferred_drawing.h"
#include "gdi/gdi_state.h"

namespace vl {

// Keeps bitmaps, brushes and DCs in the tables of the shared GdiState, while callers hold only
// handles. Calls that take a handle resolve it first, and a null or stale one makes them fail
// without changing anything. A DC names its bitmap and brush by handle, and a non-stock bitmap
// points back through selected_into, which keeps it in one memory DC at a time and blocks its
// deletion meanwhile. Window DCs draw on a surface and end in delete_window_dc; memory DCs draw on
// a bitmap and end in DeleteDC.
HBITMAP create_bitmap(int width, int height, PixelFormat format)
{
    std::optional<Bitmap> bm = make_bitmap(width, height, format, false);
    return bm ? to_handle<HBITMAP>(gdi().bitmaps.insert(std::move(*bm))) : nullptr;
}

std::optional<PixelView> bitmap_surface(HBITMAP bitmap)
{
    Bitmap* bm = resolve_bitmap(bitmap);
    if (bm == nullptr)
        return std::nullopt;
    return settle_for_writing(*bm);
}

HBITMAP default_bitmap()
{
    return gdi().default_bitmap;
}

HDC create_window_dc(WindowSurface& surface, HWND owner)
{
    GdiState& g = gdi();
    DeviceContext dc;
    dc.kind = DcKind::Window;
    dc.surface = &surface;
    dc.window = owner;
    // Starting with a stock brush means the first SelectObject of a brush has a real handle to
    // return, which the caller can select back.
    dc.brush = g.stock_brushes[WHITE_BRUSH];
    return to_handle<HDC>(g.dcs.insert(dc));
}

bool dc_lives(HDC hdc)
{
    return resolve_dc(hdc) != nullptr;
}

void delete_window_dc(HDC hdc)
{
    GdiState& g = gdi();
    if (const DeviceContext* dc = g.dcs.resolve(hdc); dc != nullptr && dc->kind == DcKind::Window) {
        // Nothing may wait in a surface that no DC reaches.
        settle(*dc->surface);
        // Erased last, because `dc` points at the table's entry and the surface is reached through
        // it.
        g.dcs.erase(hdc);
    }
}

void set_surface_seen(WindowSurface& surface, bool seen)
{
    set_seen(surface, seen);
}

const PixelView& settled_pixels(WindowSurface& surface)
{
    settle(surface);
    return surface.pixels();
}

}  // namespace vl

using vl::gdi;
using vl::GdiState;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    GdiState& g = gdi();
    // A null hdc is accepted; any other must be live, though nothing of it is copied into the new
    // DC.
    if (hdc != nullptr && g.dcs.resolve(hdc) == nullptr)
        return nullptr;
    vl::DeviceContext dc;
    dc.kind = vl::DcKind::Memory;
    // Set without touching selected_into, since many memory DCs hold this bitmap at once.
    dc.bitmap = g.default_bitmap;
    dc.brush = g.stock_brushes[WHITE_BRUSH];
    return vl::to_handle<HDC>(g.dcs.insert(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    GdiState& g = gdi();
    const vl::DeviceContext* dc = g.dcs.resolve(hdc);
    // A window DC is refused here, as its surface has to be settled by delete_window_dc first.
    if (dc == nullptr || dc->kind != vl::DcKind::Memory)
        return FALSE;
    // The bitmap outlives the DC and becomes free to be selected elsewhere or deleted. A mark that
    // does not name this DC is left alone.
    if (vl::Bitmap* bm = g.bitmaps.resolve(dc->bitmap); bm != nullptr && bm->selected_into == hdc)
        bm->selected_into = nullptr;
    g.dcs.erase(hdc);
    return TRUE;
}

// A memory DC's bitmap takes the format of what the DC holds (so a fresh
// memory DC gives monochrome bitmaps); a window DC's is the display format.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    GdiState& g = gdi();
    const vl::DeviceContext* dc = g.dcs.resolve(hdc);
    if (dc == nullptr || cx < 0 || cy < 0)
        return nullptr;
    if (cx == 0 || cy == 0)
        return g.default_bitmap;
    vl::PixelFormat format = vl::PixelFormat::Xrgb32;
    if (dc->kind == vl::DcKind::Memory) {
        if (const vl::Bitmap* held = g.bitmaps.resolve(dc->bitmap))
            format = held->format();
    }
    return vl::create_bitmap(cx, cy, format);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    GdiState& g = gdi();
    vl::DeviceContext* dc = g.dcs.resolve(hdc);
    if (dc == nullptr)
        return nullptr;
    const auto kind = vl::kind_of(h);
    if (kind == vl::HandleKind::Brush) {
        const auto brush = static_cast<HBRUSH>(h);
        if (g.brushes.resolve(brush) == nullptr)
            return nullptr;
        // Brushes carry no mark of their holder, so one may be in several DCs, of either kind.
        return std::exchange(dc->brush, brush);
    }
    if (kind != vl::HandleKind::Bitmap || dc->kind != vl::DcKind::Memory)
        return nullptr;
    const auto hbm = static_cast<HBITMAP>(h);
    vl::Bitmap* bm = g.bitmaps.resolve(hbm);
    if (bm == nullptr)
        return nullptr;
    // Must come before the next check: a bitmap already in this DC has selected_into set and would
    // be refused as taken.
    if (dc->bitmap == hbm)
        return hbm;
    if (!bm->stock() && bm->selected_into != nullptr)
        return nullptr;  // held by another DC
    // Marks change only once every check has passed, so a refused selection leaves both bitmaps as
    // they were.
    if (vl::Bitmap* prev = g.bitmaps.resolve(dc->bitmap); prev != nullptr && !prev->stock())
        prev->selected_into = nullptr;
    if (!bm->stock())
        bm->selected_into = hdc;
    return std::exchange(dc->bitmap, hbm);
}

BOOL WINAPI DeleteObject(HGDIOBJ h)
{
    GdiState& g = gdi();
    const auto kind = vl::kind_of(h);
    if (kind == vl::HandleKind::Bitmap) {
        const vl::Bitmap* bm = g.bitmaps.resolve(static_cast<HBITMAP>(h));
        if (bm == nullptr || bm->stock() || bm->selected_into != nullptr)
            return FALSE;
        // Done while the entry still exists, since `bm` points into the table and is no longer
        // valid after the erase.
        vl::forget_deferred(static_cast<HBITMAP>(h), *bm);
        return g.bitmaps.erase(h) ? TRUE : FALSE;
    }
    if (kind == vl::HandleKind::Brush) {
        const vl::Brush* br = g.brushes.resolve(static_cast<HBRUSH>(h));
        if (br == nullptr || br->stock)
            return FALSE;
        return g.brushes.erase(h) ? TRUE : FALSE;
    }
    return FALSE;
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    GdiState& g = gdi();
    if (i < 0 || static_cast<std::size_t>(i) >= g.stock_brushes.size())
        return nullptr;
    return g.stock_brushes[static_cast<std::size_t>(i)];
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    vl::DeviceContext* dc = vl::resolve_dc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    return std::exchange(dc->text_color, color);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    vl::DeviceContext* dc = vl::resolve_dc(hdc);
    if (dc == nullptr)
        return CLR_INVALID;
    return std::exchange(dc->bk_color, color);
}

}  // extern "C"
