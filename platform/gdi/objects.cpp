// The drawing objects: bitmaps, device contexts and brushes, their tables,
// and the calls that create, select and delete them.
#include "gdi/objects.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gdi/deferred_drawing.h"
#include "gdi/gdi_state.h"
#include "gdi/window_surface.h"

namespace vl {
namespace {

// Beyond these a bitmap is refused outright rather than attempted.
constexpr int kMaxDimension = 1 << 20;
constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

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

// Memory for pixels nothing reads before they are written. Where the library
// cannot leave it unwritten it comes zeroed, which costs a pass and changes
// nothing that can be seen.
std::unique_ptr<std::byte[]> allocate_unwritten(std::size_t bytes)
{
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<std::byte[]>(bytes);
#else
    return std::make_unique<std::byte[]>(bytes);
#endif
}

std::uintptr_t insert_bitmap(GdiState& g, int width, int height, PixelFormat format, bool stock)
{
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return 0;
    const std::size_t stride = row_stride(width, format);
    if (stride == 0 || static_cast<std::size_t>(height) > kMaxBitmapBytes / stride)
        return 0;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    std::unique_ptr<std::byte[]> storage;
    try {
        // Colour bitmaps start as a note that they are black: the memory is
        // written only when something reads or draws into it. Mono rows keep
        // their padding bits zero, so they start zeroed.
        storage = format == PixelFormat::Xrgb32 ? allocate_unwritten(bytes) : std::make_unique<std::byte[]>(bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Bitmap bm(width, height, format, static_cast<std::ptrdiff_t>(stride), std::move(storage), stock);
    return g.bitmaps.insert(std::move(bm));
}

}  // namespace

Bitmap::Bitmap(int width, int height, PixelFormat format, std::ptrdiff_t stride, std::unique_ptr<std::byte[]> storage,
               bool stock)
    : width_(width), height_(height), format_(format), stride_(stride), storage_(std::move(storage)), stock_(stock)
{
    if (format == PixelFormat::Xrgb32) {
        deferred_.uniform = kBlackPixel;
        row_colours_ = std::make_unique<RowColours>();
        // So that working them out never allocates.
        row_colours_->colour.reserve(static_cast<std::size_t>(height));
        row_colours_->runs.reserve(static_cast<std::size_t>(height / RowColours::kLeastColourRows + 1));
    }
}

GdiState::GdiState() : bitmaps(HandleKind::Bitmap), dcs(HandleKind::DeviceContext), brushes(HandleKind::Brush)
{
    for (const StockBrush& s : kStockBrushes)
        stock_brushes[static_cast<std::size_t>(s.index)] =
            to_handle<HBRUSH>(brushes.insert(Brush{s.color, s.hollow, true}));
    default_bitmap = to_handle<HBITMAP>(insert_bitmap(*this, 1, 1, PixelFormat::Mono1, true));
    deferred.reserve(16);  // so that drawing a frame allocates nothing
}

GdiState& gdi()
{
    static GdiState state;
    return state;
}

std::size_t row_stride(int width, PixelFormat format)
{
    if (width < 1 || width > kMaxDimension)
        return 0;
    const auto w = static_cast<std::size_t>(width);
    return format == PixelFormat::Xrgb32 ? w * 4 : (w + 31) / 32 * 4;
}

HBITMAP create_bitmap(int width, int height, PixelFormat format)
{
    return to_handle<HBITMAP>(insert_bitmap(gdi(), width, height, format, false));
}

std::optional<Surface> bitmap_surface(HBITMAP bitmap)
{
    Bitmap* bm = resolve_bitmap(bitmap);
    if (bm == nullptr)
        return std::nullopt;
    return bm->pixels_for_writing();
}

HBITMAP default_bitmap()
{
    return gdi().default_bitmap;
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

HDC create_window_dc(WindowSurface& surface, HWND owner)
{
    GdiState& g = gdi();
    DeviceContext dc;
    dc.kind = DcKind::Window;
    dc.surface = &surface;
    dc.window = owner;
    dc.brush = g.stock_brushes[WHITE_BRUSH];
    return to_handle<HDC>(g.dcs.insert(dc));
}

void delete_window_dc(HDC hdc)
{
    GdiState& g = gdi();
    if (const DeviceContext* dc = g.dcs.resolve(hdc); dc != nullptr && dc->kind == DcKind::Window)
        g.dcs.erase(hdc);
}

}  // namespace vl

using vl::gdi;
using vl::GdiState;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    GdiState& g = gdi();
    if (hdc != nullptr && g.dcs.resolve(hdc) == nullptr)
        return nullptr;
    vl::DeviceContext dc;
    dc.kind = vl::DcKind::Memory;
    dc.bitmap = g.default_bitmap;
    dc.brush = g.stock_brushes[WHITE_BRUSH];
    return vl::to_handle<HDC>(g.dcs.insert(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    GdiState& g = gdi();
    const vl::DeviceContext* dc = g.dcs.resolve(hdc);
    if (dc == nullptr || dc->kind != vl::DcKind::Memory)
        return FALSE;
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
        return std::exchange(dc->brush, brush);
    }
    if (kind != vl::HandleKind::Bitmap || dc->kind != vl::DcKind::Memory)
        return nullptr;
    const auto hbm = static_cast<HBITMAP>(h);
    vl::Bitmap* bm = g.bitmaps.resolve(hbm);
    if (bm == nullptr)
        return nullptr;
    if (dc->bitmap == hbm)
        return hbm;
    if (!bm->stock() && bm->selected_into != nullptr)
        return nullptr;  // held by another DC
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
