// BitBlt and FillRect: resolve the handles, clip once, and hand the raster
// primitives an in-bounds rectangle.
#include <algorithm>
#include <cstdint>

#include "gdi/objects.h"
#include "gdi/raster.h"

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

void tell_window(const DeviceContext& dc, const raster::PixelRect& r)
{
    if (dc.kind == DcKind::Window)
        window_client_drawn(dc.window, RECT{r.x, r.y, r.x + r.width, r.y + r.height});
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

    const std::optional<vl::Surface> dst = vl::dc_surface(*dst_dc);
    if (!dst || dst->empty() || cx <= 0 || cy <= 0)
        return TRUE;
    vl::Span2 area{x, y, std::int64_t{x} + cx, std::int64_t{y} + cy};
    area.intersect(0, 0, dst->width, dst->height);

    std::optional<vl::Surface> src;
    if (with_source) {
        src = vl::dc_surface(*src_dc);
        if (!src || src->empty())
            return TRUE;
        // Where the source rectangle leaves the source, the destination stays.
        const std::int64_t dx = std::int64_t{x} - x1;
        const std::int64_t dy = std::int64_t{y} - y1;
        area.intersect(dx, dy, dx + src->width, dy + src->height);
    }
    if (area.empty())
        return TRUE;

    const vl::raster::PixelRect r = area.pixels();
    const std::uint32_t pattern = vl::pixel_for(*dst, *dst_dc, brush_color);
    if (!with_source) {
        vl::raster::blit_no_source(*dst, r, index, pattern);
    } else {
        vl::raster::BlitColors colors;
        colors.pattern = pattern;
        colors.mono_zero = vl::pixel_from_colorref(dst_dc->text_color);
        colors.mono_one = vl::pixel_from_colorref(dst_dc->bk_color);
        colors.source_bk = vl::pixel_from_colorref(src_dc->bk_color);
        vl::raster::blit(*dst, r, *src, static_cast<int>(std::int64_t{x1} - x), static_cast<int>(std::int64_t{y1} - y),
                         index, colors);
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
    const std::optional<vl::Surface> dst = vl::dc_surface(*dc);
    if (!dst || dst->empty())
        return 1;
    vl::Span2 area{lprc->left, lprc->top, lprc->right, lprc->bottom};
    area.intersect(0, 0, dst->width, dst->height);
    if (area.empty())
        return 1;
    const vl::raster::PixelRect r = area.pixels();
    const std::uint32_t pixel = vl::pixel_for(*dst, *dc, brush->color);
    vl::raster::solid_fill(*dst, r, dst->format == vl::PixelFormat::Mono1 ? (pixel & 1u) : pixel);
    vl::tell_window(*dc, r);
    return 1;
}

}  // extern "C"
