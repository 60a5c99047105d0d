// Recorded fills and blits of colour memory bitmaps, settled when something
// needs the pixels, and worked out band by band when blitted from.
#include "gdi/deferred_drawing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gdi/gdi_state.h"

namespace vl {
namespace {

// A band of worked-out rows (32 KB) stays in the first-level cache while
// the recorded blits run over it, whether it is worked out in place or
// aside and then copied.
constexpr std::size_t kBandPixels = 8 * 1024;

raster::BlitColors colors_of(const PendingBlit& p)
{
    raster::BlitColors c;
    c.pattern = p.pattern;
    c.mono_zero = p.mono_zero;
    c.mono_one = p.mono_one;
    c.source_bk = p.source_bk;
    return c;
}

bool reads(const Bitmap& bm, const std::byte* pixels)
{
    return std::any_of(bm.pending.begin(), bm.pending.end(),
                       [pixels](const PendingBlit& p) { return p.source.pixels == pixels; });
}

void note_deferred(HBITMAP h)
{
    std::vector<HBITMAP>& list = gdi().deferred;
    if (std::find(list.begin(), list.end(), h) == list.end())
        list.push_back(h);
}

void prune_deferred()
{
    std::erase_if(gdi().deferred, [](HBITMAP h) {
        const Bitmap* bm = resolve_bitmap(h);
        return bm == nullptr || !is_deferred(*bm);
    });
}

// Does one recorded blit, clipped to the bitmap rectangle (x0, y0, w, h)
// that `out` holds from its top left corner.
void replay(const PendingBlit& p, const Surface& out, int x0, int y0)
{
    const int left = std::max(p.x, x0);
    const int top = std::max(p.y, y0);
    const int right = std::min(p.x + p.width, x0 + out.width);
    const int bottom = std::min(p.y + p.height, y0 + out.height);
    if (left >= right || top >= bottom)
        return;
    raster::blit(out, raster::PixelRect{left - x0, top - y0, right - left, bottom - top}, p.source, p.source_dx + x0,
                 p.source_dy + y0, p.rop, colors_of(p));
}

// The rop with the destination fixed at all ones (`dest_set`) or all zeros.
std::uint8_t with_dest(std::uint8_t rop, bool dest_set)
{
    std::uint8_t out = 0;
    for (unsigned i = 0; i < 8; ++i)
        if ((rop >> ((i & ~1u) | (dest_set ? 1u : 0u))) & 1u)
            out = static_cast<std::uint8_t>(out | (1u << i));
    return out;
}

bool covers(const PendingBlit& p, int x0, int y0, int w, int h)
{
    return p.x <= x0 && p.y <= y0 && p.x + p.width >= x0 + w && p.y + p.height >= y0 + h;
}

bool touches(const PendingBlit& p, int x0, int y0, int w, int h)
{
    return p.x < x0 + w && p.y < y0 + h && p.x + p.width > x0 && p.y + p.height > y0;
}

// Writes the pixels of `src` from (x0, y0) on into `out`, which holds
// out.width x out.height of them: its colour or stored pixels, then what was
// recorded over them. While the band is one colour of all ones or all zeros
// (white or black) and each blit covers all of it, the blit's result follows
// from its source alone, so it is written without a fill before it.
void work_out(const Bitmap& src, const Surface& out, int x0, int y0)
{
    const raster::PixelRect whole{0, 0, out.width, out.height};
    std::optional<std::uint32_t> color = src.uniform;
    const PendingBlit* p = src.pending.begin();
    const PendingBlit* const end = src.pending.end();
    for (; color && p != end; ++p) {
        if (!touches(*p, x0, y0, out.width, out.height))
            continue;
        if (!covers(*p, x0, y0, out.width, out.height) || (*color != 0 && *color != 0xFFFFFFFFu))
            break;
        const std::uint8_t rop = with_dest(p->rop, *color != 0);
        if (!raster::uses_source(rop)) {
            color = raster::decompose(rop, p->pattern).x0;
            continue;
        }
        raster::blit(out, whole, p->source, p->source_dx + x0, p->source_dy + y0, rop, colors_of(*p));
        color.reset();
        ++p;
        break;
    }
    if (color)
        raster::solid_fill(out, whole, *color);
    else if (p == src.pending.begin())
        raster::blit(out, whole, src.stored(), x0, y0, 0xCC /* S */, {});
    for (; p != end; ++p)
        replay(*p, out, x0, y0);
}

}  // namespace

bool is_deferred(const Bitmap& bm)
{
    return bm.uniform.has_value() || !bm.pending.empty();
}

void settle(Bitmap& bm)
{
    if (!is_deferred(bm))
        return;
    const std::optional<std::uint32_t> uniform = std::exchange(bm.uniform, std::nullopt);
    const PendingBlits pending = bm.pending;
    bm.pending.clear();
    settle_readers(bm);
    const Surface s = bm.stored();
    if (uniform)
        raster::solid_fill(s, raster::PixelRect{0, 0, bm.width, bm.height},
                           bm.format == PixelFormat::Mono1 ? (*uniform & 1u) : *uniform);
    for (const PendingBlit& p : pending)
        replay(p, s, 0, 0);
}

void settle_readers(const Bitmap& bm)
{
    std::vector<HBITMAP> readers;
    for (HBITMAP h : gdi().deferred) {
        const Bitmap* other = resolve_bitmap(h);
        if (other != nullptr && other != &bm && reads(*other, bm.storage.get()))
            readers.push_back(h);
    }
    for (HBITMAP h : readers)
        if (Bitmap* other = resolve_bitmap(h))
            settle(*other);
    prune_deferred();
}

void settle_for_writing(Bitmap& bm)
{
    settle(bm);
    settle_readers(bm);
}

bool defer_fill(HBITMAP h, Bitmap& bm, const raster::PixelRect& r, std::uint32_t pixel)
{
    if (r.x != 0 || r.y != 0 || r.width != bm.width || r.height != bm.height)
        return false;
    // The stored pixels stay as they are, so blits recorded from them
    // elsewhere still read what they read when they were recorded.
    bm.pending.clear();
    bm.uniform = pixel;
    note_deferred(h);
    return true;
}

bool defer_blit(HBITMAP h, Bitmap& dst, const raster::PixelRect& r, Bitmap& src, int src_dx, int src_dy,
                std::uint8_t rop, const raster::BlitColors& colors)
{
    if (dst.format != PixelFormat::Xrgb32 || &dst == &src || dst.pending.full())
        return false;
    settle(src);
    if (!raster::uses_dest(rop) && r.x == 0 && r.y == 0 && r.width == dst.width && r.height == dst.height)
        dst.pending.clear();  // nothing before it shows through
    PendingBlit p;
    p.x = r.x;
    p.y = r.y;
    p.width = r.width;
    p.height = r.height;
    p.source = src.stored();
    p.source_dx = src_dx;
    p.source_dy = src_dy;
    p.rop = rop;
    p.pattern = colors.pattern;
    p.mono_zero = colors.mono_zero;
    p.mono_one = colors.mono_one;
    p.source_bk = colors.source_bk;
    dst.pending.push_back(p);
    note_deferred(h);
    return true;
}

void blit_from(const Surface& dst, const raster::PixelRect& r, const Bitmap& src, int src_dx, int src_dy,
               std::uint8_t rop, const raster::BlitColors& colors)
{
    if (!is_deferred(src)) {
        raster::blit(dst, r, src.stored(), src_dx, src_dy, rop, colors);
        return;
    }
    // Bands of whole rows, or of parts of rows for a very wide blit. A copy
    // is worked out in place, also into a window's lent screen buffer: the
    // display reads that only at the present, and writing it once with plain
    // stores costs less than a band aside and a copy past the cache (about a
    // third less of the program's time at the default size, the same
    // maximised).
    static std::array<std::uint32_t, kBandPixels> band;
    const bool in_place = rop == 0xCC /* S */ && dst.format == PixelFormat::Xrgb32;
    const int band_width = std::min(r.width, static_cast<int>(kBandPixels));
    const int band_rows = std::clamp(static_cast<int>(kBandPixels) / band_width, 1, r.height);
    for (int y0 = 0; y0 < r.height; y0 += band_rows) {
        const int rows = std::min(band_rows, r.height - y0);
        for (int x0 = 0; x0 < r.width; x0 += band_width) {
            const int cols = std::min(band_width, r.width - x0);
            Surface b{reinterpret_cast<std::byte*>(band.data()), cols, rows,
                      static_cast<std::ptrdiff_t>(cols) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                      PixelFormat::Xrgb32};
            if (in_place)
                b = Surface{dst.pixels + static_cast<std::ptrdiff_t>(r.y + y0) * dst.stride +
                                static_cast<std::ptrdiff_t>(r.x + x0) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                            cols, rows, dst.stride, PixelFormat::Xrgb32};
            const int sx = r.x + x0 + src_dx;
            const int sy = r.y + y0 + src_dy;
            work_out(src, b, sx, sy);
            if (!in_place)
                raster::blit(dst, raster::PixelRect{r.x + x0, r.y + y0, cols, rows}, b, -(r.x + x0), -(r.y + y0),
                             rop, colors);
        }
    }
}

void forget_deferred(HBITMAP h)
{
    std::erase(gdi().deferred, h);
}

}  // namespace vl
