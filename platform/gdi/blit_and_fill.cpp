// BitBlt and FillRect: resolve the handles, clip once, and hand the raster
// primitives an in-bounds rectangle.
#include <algorithm>
#include <cstdint>

#include "gdi/deferred_drawing.h"
#include "gdi/objects.h"
#include "gdi/raster.h"
#include "gdi/window_surface.h"

namespace vl {
namespace {

// Half-open rectangle in 64 bits, so that x + cx cannot overflow.
struct Span2 {
    std::int64_t left, top, right, bottom;

    void intersect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
    {
        left = std::max(left, l);
        top = std::max(top, t);
        right = std::min(right, r);
        bottom = std::min(bottom, b);
    }
    bool empty() const { return left >= right || top >= bottom; }
    raster::PixelRect pixels() const
    {
        return raster::PixelRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                 static_cast<int>(bottom - top)};
    }
};

// A colour as the destination surface stores it: for Mono1, all ones where
// it is the DC's background colour, else zero.
std::uint32_t pixel_for(const Surface& dst, const DeviceContext& dc, COLORREF color)
{
    if (dst.format == PixelFormat::Mono1)
        return (color & 0x00FFFFFFu) == (dc.bk_color & 0x00FFFFFFu) ? 0xFFFFFFFFu : 0u;
    return pixel_from_colorref(color);
}

// What a DC draws on, resolved once: the bitmap of a memory DC (its stored
// pixels, not yet settled), the client surface of a window DC.
struct Target {
    Bitmap* bitmap = nullptr;
    Surface surface;
};

Target target_of(const DeviceContext& dc)
{
    if (dc.kind == DcKind::Window)
        return Target{nullptr, dc.surface->pixels()};
    Bitmap* bm = resolve_bitmap(dc.bitmap);
    if (bm == nullptr)
        return Target{};
    return Target{bm, bm->stored()};
}

void settle_target_for_writing(const Target& t)
{
    if (t.bitmap != nullptr)
        settle_for_writing(*t.bitmap);
}

void tell_window(const DeviceContext& dc, const raster::PixelRect& r)
{
    if (dc.kind == DcKind::Window)
        dc.surface->note_changed(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
}

}  // namespace
}  // namespace vl

extern "C" {

// Pattern operations paint with the destination DC's brush (the white stock
// brush unless another was selected); with the null brush they fail.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    const vl::DeviceContext* dst_dc = vl::resolve_dc(hdc);
    if (dst_dc == nullptr)
        return FALSE;
    const std::uint8_t index = vl::raster::rop_index(rop);
    const bool with_source = vl::raster::uses_source(index);
    const vl::DeviceContext* src_dc = nullptr;
    if (with_source) {
        src_dc = vl::resolve_dc(hdcSrc);
        if (src_dc == nullptr)
            return FALSE;
    }
    COLORREF brush_color = RGB(255, 255, 255);
    if (vl::raster::uses_pattern(index)) {
        const vl::Brush* brush = vl::resolve_brush(dst_dc->brush);
        if (brush == nullptr || brush->hollow)
            return FALSE;
        brush_color = brush->color;
    }

    vl::Target dst = vl::target_of(*dst_dc);
    if (dst.surface.empty() || cx <= 0 || cy <= 0)
        return TRUE;
    vl::Span2 area{x, y, std::int64_t{x} + cx, std::int64_t{y} + cy};
    area.intersect(0, 0, dst.surface.width, dst.surface.height);

    vl::Target src;
    if (with_source) {
        src = vl::target_of(*src_dc);
        if (src.surface.empty())
            return TRUE;
        // Where the source rectangle leaves the source, the destination stays.
        const std::int64_t dx = std::int64_t{x} - x1;
        const std::int64_t dy = std::int64_t{y} - y1;
        area.intersect(dx, dy, dx + src.surface.width, dy + src.surface.height);
    }
    if (area.empty())
        return TRUE;

    const vl::raster::PixelRect r = area.pixels();
    const std::uint32_t pattern = vl::pixel_for(dst.surface, *dst_dc, brush_color);
    if (!with_source) {
        if (dst.bitmap != nullptr && !vl::raster::uses_dest(index) &&
            vl::defer_fill(dst_dc->bitmap, *dst.bitmap, r, vl::raster::decompose(index, pattern).x0))
            return TRUE;
        vl::settle_target_for_writing(dst);
        vl::raster::blit_no_source(dst.surface, r, index, pattern);
        vl::tell_window(*dst_dc, r);
        return TRUE;
    }
    vl::raster::BlitColors colors;
    colors.pattern = pattern;
    colors.mono_zero = vl::pixel_from_colorref(dst_dc->text_color);
    colors.mono_one = vl::pixel_from_colorref(dst_dc->bk_color);
    colors.source_bk = vl::pixel_from_colorref(src_dc->bk_color);
    const int src_dx = static_cast<int>(std::int64_t{x1} - x);
    const int src_dy = static_cast<int>(std::int64_t{y1} - y);
    // Between two bitmaps the blit waits until something needs its pixels.
    if (dst.bitmap != nullptr && src.bitmap != nullptr &&
        vl::defer_blit(dst_dc->bitmap, *dst.bitmap, r, *src.bitmap, src_dx, src_dy, index, colors))
        return TRUE;
    vl::settle_target_for_writing(dst);
    if (src.bitmap != nullptr && src.bitmap != dst.bitmap && src.bitmap->format == vl::PixelFormat::Xrgb32) {
        // Into a window, or a bitmap that takes no more recorded blits: the
        // source's pixels are worked out on the way.
        vl::blit_from(dst.surface, r, *src.bitmap, src_dx, src_dy, index, colors);
    } else {
        if (src.bitmap != nullptr)
            vl::settle(*src.bitmap);
        vl::raster::blit(dst.surface, r, src.surface, src_dx, src_dy, index, colors);
    }
    vl::tell_window(*dst_dc, r);
    return TRUE;
}

int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    const vl::DeviceContext* dc = vl::resolve_dc(hdc);
    const vl::Brush* brush = vl::resolve_brush(hbr);
    if (dc == nullptr || brush == nullptr || lprc == nullptr)
        return 0;
    if (brush->hollow)
        return 1;
    vl::Target dst = vl::target_of(*dc);
    if (dst.surface.empty())
        return 1;
    vl::Span2 area{lprc->left, lprc->top, lprc->right, lprc->bottom};
    area.intersect(0, 0, dst.surface.width, dst.surface.height);
    if (area.empty())
        return 1;
    const vl::raster::PixelRect r = area.pixels();
    std::uint32_t pixel = vl::pixel_for(dst.surface, *dc, brush->color);
    if (dst.surface.format == vl::PixelFormat::Mono1)
        pixel &= 1u;
    // A clear of a whole bitmap is only noted: the next drawing or reading
    // of it sees the colour.
    if (dst.bitmap != nullptr && vl::defer_fill(dc->bitmap, *dst.bitmap, r, pixel))
        return 1;
    vl::settle_target_for_writing(dst);
    vl::raster::solid_fill(dst.surface, r, pixel);
    vl::tell_window(*dc, r);
    return 1;
}

}  // extern "C"
