// The drawing calls' one way into what a DC draws on.
#include "gdi/drawing_target.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "gdi/deferred_drawing.h"
#include "gdi/gdi_state.h"
#include "gdi/window_surface.h"

namespace vl {
namespace {

// A band of the result (32 KB) stays in the first-level cache while it is
// worked out and compared with what the window holds.
constexpr std::size_t kBandPixels = 8 * 1024;

// How one column of the drawing is had over a range of rows: worked out in
// the band (no `known`), one colour, or another surface's pixels.
struct Column {
    int x = 0;
    int width = 0;
    std::optional<KnownPixels> known;
};

// Drawing into windows reuses this memory from call to call, made big
// enough at the start for a frame's calls never to allocate: two cuts for
// each blit a bitmap can have recorded, and the two ends; of rows, also
// room for the runs of rows of one colour in the blits' sources.
struct Scratch {
    static constexpr std::size_t kCuts = 2 * PendingBlits::kCapacity + 2;
    static constexpr std::size_t kColourRowCuts = 256;

    std::vector<std::uint32_t> band = std::vector<std::uint32_t>(kBandPixels);
    std::vector<Column> columns;
    std::vector<raster::RowPart> parts;
    std::vector<int> xs;
    std::vector<int> ys;

    Scratch()
    {
        columns.reserve(kCuts);
        parts.reserve(kCuts);
        xs.reserve(kCuts);
        ys.reserve(kCuts + kColourRowCuts);
    }
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// The cuts inside [lo, hi), sorted, with lo and hi as the first and last.
void edges_within(std::vector<int>& cuts, int lo, int hi)
{
    std::erase_if(cuts, [&](int c) { return c <= lo || c >= hi; });
    cuts.push_back(lo);
    cuts.push_back(hi);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
}

}  // namespace

// Draws `r` into the window a band of rows at a time, cut into parts at the
// columns `xs` and rows `ys` (in the window, and inside r or not). Of each
// part, `known(part)` says what it is where that follows without working it
// out; otherwise `produce(band, part)` draws it into `band`, which holds it
// from its top left corner (and, with `reads_dest`, what the window holds
// there first). Then only what differs from the window is written, and
// noted, and a colour the window is known to hold there already is not even
// read. The display is thus sent what changed, and a window already white is
// not whitened again.
template <class Known, class Produce>
void DrawingTarget::into_window(const raster::PixelRect& r, bool reads_dest, std::vector<int>& xs, std::vector<int>& ys,
                                Known&& known, Produce&& produce)
{
    Scratch& s = scratch();
    const Surface& win = window_->pixels();
    edges_within(xs, r.x, r.x + r.width);
    edges_within(ys, r.y, r.y + r.height);
    const int band_rows = std::clamp(static_cast<int>(kBandPixels) / r.width, 1, r.height);
    s.band.resize(std::max(kBandPixels, static_cast<std::size_t>(r.width)));
    const std::ptrdiff_t band_stride = static_cast<std::ptrdiff_t>(r.width) * 4;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        const int top = ys[j];
        const int bottom = ys[j + 1];
        s.columns.clear();
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            s.columns.push_back(Column{xs[i], xs[i + 1] - xs[i],
                                       known(raster::PixelRect{xs[i], top, xs[i + 1] - xs[i], bottom - top})});
        for (int y0 = top; y0 < bottom; y0 += band_rows) {
            const int rows = std::min(band_rows, bottom - y0);
            s.parts.clear();
            for (const Column& c : s.columns) {
                const RECT rc{c.x, y0, c.x + c.width, y0 + rows};
                std::uint32_t* const at = s.band.data() + (c.x - r.x);
                if (!c.known) {
                    const Surface b{reinterpret_cast<std::byte*>(at), c.width, rows, band_stride, PixelFormat::Xrgb32};
                    const raster::PixelRect part{c.x, y0, c.width, rows};
                    if (reads_dest)
                        raster::blit(b, win,
                                     raster::BlitOp::copy(raster::PixelRect{0, 0, c.width, rows}, part.x, part.y));
                    produce(b, part);
                    window_->note_writing(rc);
                    s.parts.push_back(raster::RowPart{c.x, c.width, at, band_stride});
                } else if (c.known->color) {
                    const std::uint32_t pixel = *c.known->color;
                    if (window_->holds(rc, pixel))
                        continue;
                    std::fill_n(at, c.width, pixel);
                    window_->note_filling(rc, pixel);
                    s.parts.push_back(raster::RowPart{c.x, c.width, at, 0});
                } else {
                    const KnownPixels& k = *c.known;
                    window_->note_writing(rc);
                    s.parts.push_back(
                        raster::RowPart{c.x, c.width, k.from.row32(k.y + (y0 - top)).data() + k.x, k.from.stride});
                }
            }
            if (!s.parts.empty())
                raster::copy_changed(win, y0, rows, s.parts, window_->changed_region());
        }
    }
    window_->changed_region().end_runs();
}

DrawingTarget DrawingTarget::of(const DeviceContext& dc)
{
    DrawingTarget t;
    if (dc.kind == DcKind::Window) {
        const Surface& s = dc.surface->pixels();
        t.window_ = dc.surface;
        t.width_ = s.width;
        t.height_ = s.height;
        return t;
    }
    t.bitmap_ = resolve_bitmap(dc.bitmap);
    if (t.bitmap_ != nullptr) {
        t.handle_ = dc.bitmap;
        t.width_ = t.bitmap_->width();
        t.height_ = t.bitmap_->height();
        t.format_ = t.bitmap_->format();
    }
    return t;
}

Surface DrawingTarget::for_writing()
{
    return bitmap_ != nullptr ? settle_for_writing(*bitmap_) : window_->pixels();
}

Surface DrawingTarget::for_reading()
{
    return bitmap_ != nullptr ? settle(*bitmap_) : window_->pixels();
}

void DrawingTarget::changed(const raster::PixelRect& r)
{
    if (window_ != nullptr)
        window_->note_changed(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
}

void DrawingTarget::blit(DrawingTarget& source, const raster::BlitOp& op)
{
    // Between two bitmaps the blit waits until something needs its pixels.
    if (bitmap_ != nullptr && source.bitmap_ != nullptr && defer_blit(handle_, *bitmap_, *source.bitmap_, op))
        return;
    const bool worked_out_on_the_way =
        source.bitmap_ != nullptr && source.bitmap_ != bitmap_ && source.format_ == PixelFormat::Xrgb32;
    if (window_ != nullptr && source.window_ != window_) {
        const Surface from = worked_out_on_the_way ? Surface{} : source.for_reading();
        Scratch& s = scratch();
        s.xs.clear();
        s.ys.clear();
        // A copy of a bitmap is cut where what was drawn into it begins or
        // ends, so that the parts where that is one colour or a plain copy
        // of another bitmap are compared as they are.
        const bool copy = worked_out_on_the_way && op.rop == 0xCC /* S */;
        if (copy) {
            recorded_edges(*source.bitmap_, s.xs, s.ys);
            for (int& x : s.xs)
                x -= op.src_dx;
            for (int& y : s.ys)
                y -= op.src_dy;
        }
        into_window(
            op.to, raster::uses_dest(op.rop), s.xs, s.ys,
            [&](const raster::PixelRect& part) -> std::optional<KnownPixels> {
                if (!copy)
                    return std::nullopt;
                return known_pixels(*source.bitmap_,
                                    raster::PixelRect{part.x + op.src_dx, part.y + op.src_dy, part.width, part.height});
            },
            [&](const Surface& band, const raster::PixelRect& part) {
                const raster::BlitOp in_band = op.part(part, part.x, part.y);
                if (worked_out_on_the_way)
                    blit_from(band, *source.bitmap_, in_band);
                else
                    raster::blit(band, from, in_band);
            });
        return;
    }
    const Surface dst = for_writing();
    if (worked_out_on_the_way) {
        // Into a window, or a bitmap that takes no more recorded blits: the
        // source's pixels are worked out on the way.
        blit_from(dst, *source.bitmap_, op);
    } else {
        raster::blit(dst, source.for_reading(), op);
    }
    changed(op.to);
}

void DrawingTarget::paint(const raster::PixelRect& r, std::uint8_t rop, std::uint32_t pattern)
{
    if (bitmap_ != nullptr && !raster::uses_dest(rop) &&
        defer_fill(handle_, *bitmap_, r, raster::decompose(rop, pattern).x0))
        return;
    if (window_ != nullptr) {
        if (!raster::uses_dest(rop)) {
            fill(r, raster::decompose(rop, pattern).x0);
            return;
        }
        Scratch& s = scratch();
        s.xs.clear();
        s.ys.clear();
        into_window(
            r, true, s.xs, s.ys, [](const raster::PixelRect&) { return std::optional<KnownPixels>{}; },
            [&](const Surface& band, const raster::PixelRect& part) {
                raster::blit_no_source(band, raster::PixelRect{0, 0, part.width, part.height}, rop, pattern);
            });
        return;
    }
    raster::blit_no_source(for_writing(), r, rop, pattern);
}

void DrawingTarget::fill(const raster::PixelRect& r, std::uint32_t pixel)
{
    // A clear of a whole bitmap is only noted: the next drawing or reading
    // of it sees the colour.
    if (bitmap_ != nullptr && defer_fill(handle_, *bitmap_, r, pixel))
        return;
    if (window_ != nullptr) {
        Scratch& s = scratch();
        s.xs.clear();
        s.ys.clear();
        into_window(
            r, false, s.xs, s.ys,
            [&](const raster::PixelRect&) {
                return std::optional<KnownPixels>{KnownPixels{pixel, Surface{}, 0, 0}};
            },
            [](const Surface&, const raster::PixelRect&) {});
        return;
    }
    raster::solid_fill(for_writing(), r, pixel);
}

}  // namespace vl
