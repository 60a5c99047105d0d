// Recorded fills and blits of colour memory bitmaps, settled when something
// needs the pixels, and worked out band by band when blitted from.
#include "gdi/deferred_drawing.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gdi/gdi_state.h"

namespace vl {

// The one way to a bitmap's stored pixels and the drawing that waits over them.
struct DeferredAccess {
    static Surface stored(const Bitmap& bm)
    {
        return Surface{bm.storage_.get(), bm.width_, bm.height_, bm.stride_, bm.format_};
    }
    static DeferredState& state(Bitmap& bm) { return bm.deferred_; }
    static const DeferredState& state(const Bitmap& bm) { return bm.deferred_; }
    static const RowColours& row_colours(Bitmap& bm) { return bm.row_colours(); }
    static void forget_row_colours(Bitmap& bm) { bm.forget_row_colours(); }
};

namespace {

// A band of worked-out rows (32 KB) stays in the first-level cache while
// the recorded blits run over it.
constexpr std::size_t kBandPixels = 8 * 1024;

Surface stored(const Bitmap& bm)
{
    return DeferredAccess::stored(bm);
}

bool reads(const DeferredState& d, const std::byte* pixels)
{
    return std::any_of(d.pending.begin(), d.pending.end(),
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
        return bm == nullptr || !DeferredAccess::state(*bm).waits();
    });
}

// Does one recorded blit, clipped to the bitmap rectangle (x0, y0, w, h)
// that `out` holds from its top left corner.
void replay(const PendingBlit& p, const Surface& out, int x0, int y0)
{
    const raster::BlitOp op = p.op.part(raster::PixelRect{x0, y0, out.width, out.height}, x0, y0);
    if (op.to.width > 0)
        raster::blit(out, p.source, op);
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

bool covers(const raster::PixelRect& r, int x0, int y0, int w, int h)
{
    return r.x <= x0 && r.y <= y0 && r.x + r.width >= x0 + w && r.y + r.height >= y0 + h;
}

bool touches(const raster::PixelRect& r, int x0, int y0, int w, int h)
{
    return r.x < x0 + w && r.y < y0 + h && r.x + r.width > x0 && r.y + r.height > y0;
}

// Writes the pixels of `src` from (x0, y0) on into `out`, which holds
// out.width x out.height of them: its colour or stored pixels, then what was
// recorded over them. While the band is one colour of all ones or all zeros
// (white or black) and each blit covers all of it, the blit's result follows
// from its source alone, so it is written without a fill before it.
void work_out(const Bitmap& src, const Surface& out, int x0, int y0)
{
    const DeferredState& d = DeferredAccess::state(src);
    const raster::PixelRect whole{0, 0, out.width, out.height};
    std::optional<std::uint32_t> color = d.uniform;
    const PendingBlit* p = d.pending.begin();
    const PendingBlit* const end = d.pending.end();
    for (; color && p != end; ++p) {
        if (!touches(p->op.to, x0, y0, out.width, out.height))
            continue;
        if (!covers(p->op.to, x0, y0, out.width, out.height) || (*color != 0 && *color != 0xFFFFFFFFu))
            break;
        raster::BlitOp op = p->op.part(raster::PixelRect{x0, y0, out.width, out.height}, x0, y0);
        op.rop = with_dest(op.rop, *color != 0);
        if (!raster::uses_source(op.rop)) {
            color = raster::decompose(op.rop, op.colors.pattern).x0;
            continue;
        }
        raster::blit(out, p->source, op);
        color.reset();
        ++p;
        break;
    }
    if (color)
        raster::solid_fill(out, whole, *color);
    else if (p == d.pending.begin())
        raster::blit(out, stored(src), raster::BlitOp::copy(whole, x0, y0));
    for (; p != end; ++p)
        replay(*p, out, x0, y0);
}

// Settles the bitmaps whose pending blits read this one's stored pixels.
void settle_readers(const Bitmap& bm)
{
    const std::byte* pixels = stored(bm).pixels;
    std::vector<HBITMAP> readers;
    for (HBITMAP h : gdi().deferred) {
        const Bitmap* other = resolve_bitmap(h);
        if (other != nullptr && other != &bm && reads(DeferredAccess::state(*other), pixels))
            readers.push_back(h);
    }
    for (HBITMAP h : readers)
        if (Bitmap* other = resolve_bitmap(h))
            settle(*other);
    prune_deferred();
}

}  // namespace

Surface settle(Bitmap& bm)
{
    DeferredState& d = DeferredAccess::state(bm);
    if (!d.waits())
        return stored(bm);
    DeferredAccess::forget_row_colours(bm);
    const std::optional<std::uint32_t> uniform = std::exchange(d.uniform, std::nullopt);
    const PendingBlits pending = d.pending;
    d.pending.clear();
    // The stored pixels are about to change: what reads them goes first.
    settle_readers(bm);
    const Surface s = stored(bm);
    if (uniform)
        raster::solid_fill(s, raster::PixelRect{0, 0, bm.width(), bm.height()},
                           bm.format() == PixelFormat::Mono1 ? (*uniform & 1u) : *uniform);
    for (const PendingBlit& p : pending)
        replay(p, s, 0, 0);
    return s;
}

Surface settle_for_writing(Bitmap& bm)
{
    const Surface s = settle(bm);
    settle_readers(bm);
    DeferredAccess::forget_row_colours(bm);
    return s;
}

const RowColours& row_colours(Bitmap& bm)
{
    settle(bm);
    return DeferredAccess::row_colours(bm);
}

bool defer_fill(HBITMAP h, Bitmap& bm, const raster::PixelRect& r, std::uint32_t pixel)
{
    if (!covers(r, 0, 0, bm.width(), bm.height()))
        return false;
    // The stored pixels stay as they are, so blits recorded from them
    // elsewhere still read what they read when they were recorded.
    DeferredState& d = DeferredAccess::state(bm);
    d.pending.clear();
    d.uniform = pixel;
    note_deferred(h);
    return true;
}

bool defer_blit(HBITMAP h, Bitmap& dst, Bitmap& src, const raster::BlitOp& op)
{
    DeferredState& d = DeferredAccess::state(dst);
    if (dst.format() != PixelFormat::Xrgb32 || &dst == &src || d.pending.full())
        return false;
    const Surface source = settle(src);
    const RowColours* rows = source.format == PixelFormat::Xrgb32 ? &row_colours(src) : nullptr;
    if (!raster::uses_dest(op.rop) && covers(op.to, 0, 0, dst.width(), dst.height()))
        d.pending.clear();  // nothing before it shows through
    d.pending.push_back(PendingBlit{op, source, rows});
    note_deferred(h);
    return true;
}

void blit_from(const Surface& dst, const Bitmap& src, const raster::BlitOp& op)
{
    if (!DeferredAccess::state(src).waits()) {
        raster::blit(dst, stored(src), op);
        return;
    }
    // Bands of whole rows, or of parts of rows for a very wide blit. A copy
    // is worked out in place; any other operation a band aside first.
    static std::array<std::uint32_t, kBandPixels> band;
    const raster::PixelRect& r = op.to;
    const bool in_place = op.rop == 0xCC /* S */ && dst.format == PixelFormat::Xrgb32;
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
                b = Surface{
                    dst.pixels + static_cast<std::ptrdiff_t>(r.y + y0) * dst.stride +
                        static_cast<std::ptrdiff_t>(r.x + x0) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                    cols, rows, dst.stride, PixelFormat::Xrgb32};
            const int sx = r.x + x0 + op.src_dx;
            const int sy = r.y + y0 + op.src_dy;
            work_out(src, b, sx, sy);
            if (!in_place) {
                raster::BlitOp from_band = op;
                from_band.to = raster::PixelRect{r.x + x0, r.y + y0, cols, rows};
                from_band.src_dx = -(r.x + x0);
                from_band.src_dy = -(r.y + y0);
                raster::blit(dst, b, from_band);
            }
        }
    }
}

namespace {

// A plain copy of p's source over `r`, or the one colour it is where every
// source row it takes is that colour.
KnownPixels copy_of(const PendingBlit& p, const raster::PixelRect& r)
{
    const int y0 = r.y + p.op.src_dy;
    if (p.source_rows != nullptr && y0 >= 0 && y0 + r.height <= static_cast<int>(p.source_rows->colour.size())) {
        const auto first = p.source_rows->colour.begin() + y0;
        if (*first && std::all_of(first, first + r.height, [&](const auto& c) { return c == *first; }))
            return KnownPixels{*first, Surface{}, 0, 0};
    }
    return KnownPixels{std::nullopt, p.source, r.x + p.op.src_dx, y0};
}

// The rows of the blit's destination at which its source's runs of rows of
// one colour begin and end.
void colour_row_edges(const PendingBlit& p, std::vector<int>& ys)
{
    if (p.source_rows == nullptr || !raster::uses_source(p.op.rop))
        return;
    for (const auto& [first, end] : p.source_rows->runs) {
        const int top = std::max(first - p.op.src_dy, p.op.to.y);
        const int bottom = std::min(end - p.op.src_dy, p.op.to.y + p.op.to.height);
        if (top < bottom) {
            ys.push_back(top);
            ys.push_back(bottom);
        }
    }
}

}  // namespace

std::optional<KnownPixels> known_pixels(const Bitmap& src, const raster::PixelRect& r)
{
    // As work_out would do it, while each recorded blit that touches `r`
    // covers it and leaves one colour or a plain copy of its source.
    const DeferredState& d = DeferredAccess::state(src);
    KnownPixels k;
    if (d.uniform)
        k.color = d.uniform;
    else
        k = KnownPixels{std::nullopt, stored(src), r.x, r.y};
    for (const PendingBlit& p : d.pending) {
        if (!touches(p.op.to, r.x, r.y, r.width, r.height))
            continue;
        if (!covers(p.op.to, r.x, r.y, r.width, r.height))
            return std::nullopt;
        std::uint8_t rop = p.op.rop;
        if (k.color && (*k.color == 0 || *k.color == 0xFFFFFFFFu))
            rop = with_dest(rop, *k.color != 0);
        if (raster::uses_dest(rop))
            return std::nullopt;
        if (!raster::uses_source(rop))
            k = KnownPixels{raster::decompose(rop, p.op.colors.pattern).x0, Surface{}, 0, 0};
        else if (rop == 0xCC /* S */ && p.source.format == PixelFormat::Xrgb32)
            k = copy_of(p, r);
        else
            return std::nullopt;
    }
    return k;
}

void recorded_edges(const Bitmap& src, std::vector<int>& xs, std::vector<int>& ys)
{
    for (const PendingBlit& p : DeferredAccess::state(src).pending) {
        xs.push_back(p.op.to.x);
        xs.push_back(p.op.to.x + p.op.to.width);
        ys.push_back(p.op.to.y);
        ys.push_back(p.op.to.y + p.op.to.height);
        colour_row_edges(p, ys);
    }
}

void forget_deferred(HBITMAP h, const Bitmap& bm)
{
    settle_readers(bm);
    std::erase(gdi().deferred, h);
}

}  // namespace vl
