// BitBlt and FillRect: resolve the handles, clip once, and hand the raster
// primitives an in-bounds rectangle.
#include <cstdint>

#include "base/rect.h"
#include "gdi/brush.h"
#include "gdi/colorref.h"
#include "gdi/device_context.h"
#include "gdi/drawing_target.h"
#include "gdi/gdi_state.h"
#include "gdi/raster.h"

namespace vl {
namespace {

// A colour as the destination stores it: for Mono1, all ones where it is
// the DC's background colour, else zero.
std::uint32_t pixel_for(PixelFormat format, const DeviceContext& dc, COLORREF color)
{
    if (format == PixelFormat::Mono1)
        return (color & 0x00FFFFFFu) == (dc.bk_color & 0x00FFFFFFu) ? 0xFFFFFFFFu : 0u;
    return pixel_from_colorref(color);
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

    vl::DrawingTarget dst = vl::DrawingTarget::of(*dst_dc);
    if (dst.empty() || cx <= 0 || cy <= 0)
        return TRUE;
    vl::Rect area = vl::Rect{0, 0, dst.width(), dst.height()}.clip(x, y, std::int64_t{x} + cx, std::int64_t{y} + cy);
    const std::uint32_t pattern = vl::pixel_for(dst.format(), *dst_dc, brush_color);
    if (!with_source) {
        if (!area.empty())
            dst.paint(area, index, pattern);
        return TRUE;
    }

    vl::DrawingTarget src = vl::DrawingTarget::of(*src_dc);
    if (src.empty())
        return TRUE;
    // Where the source rectangle leaves the source, the destination stays.
    const std::int64_t dx = std::int64_t{x} - x1;
    const std::int64_t dy = std::int64_t{y} - y1;
    area = area.clip(dx, dy, dx + src.width(), dy + src.height());
    if (area.empty())
        return TRUE;
    vl::raster::BlitOp op;
    op.to = area;
    op.src_dx = static_cast<int>(std::int64_t{x1} - x);
    op.src_dy = static_cast<int>(std::int64_t{y1} - y);
    op.rop = index;
    op.colors.pattern = pattern;
    op.colors.mono_zero = vl::pixel_from_colorref(dst_dc->text_color);
    op.colors.mono_one = vl::pixel_from_colorref(dst_dc->bk_color);
    op.colors.source_bk = vl::pixel_from_colorref(src_dc->bk_color);
    dst.blit(src, op);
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
    vl::DrawingTarget dst = vl::DrawingTarget::of(*dc);
    const vl::Rect area =
        vl::Rect{0, 0, dst.width(), dst.height()}.clip(lprc->left, lprc->top, lprc->right, lprc->bottom);
    if (area.empty())
        return 1;
    std::uint32_t pixel = vl::pixel_for(dst.format(), *dc, brush->color);
    if (dst.format() == vl::PixelFormat::Mono1)
        pixel &= 1u;
    dst.fill(area, pixel);
    return 1;
}

}  // extern "C"
