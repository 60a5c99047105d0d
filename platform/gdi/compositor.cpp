// Composing a destination band by band from what was drawn into a source,
// without settling it.
#include "gdi/compositor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gdi/raster.h"

namespace vl {

// What the pixels of a colour bitmap in a part are where that follows from
// what was drawn into it without working them out: one colour, or pixels
// stored elsewhere (or its own stored pixels) as they are, read from (x, y)
// of `from` on.
struct KnownPixels {
    std::optional<std::uint32_t> color;
    PixelView from;
    int x = 0;
    int y = 0;
};

namespace {

// How one column of the drawing is had over a strip of rows: worked out in
// the band (no `known`), one colour, or another surface's pixels.
struct Column {
    int x = 0;
    int width = 0;
    std::optional<KnownPixels> known;
};

// A row of one colour that the colour parts of a band read, kept from call
// to call: a part of a colour that a row holds already costs nothing to
// compose, whether or not the destination then stores it.
struct ColourRow {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kBandPixels);
    std::uint32_t pixel = 0;
    std::size_t filled = 0;  // pixels[0, filled) hold `pixel`
    bool in_band = false;    // read by a part of the band being composed
};

// Composing reuses this memory from call to call, made big enough at the
// start for a frame's calls never to allocate; of rows, also room for the
// runs of rows of one colour in the blits' sources.
struct Scratch {
    static constexpr std::size_t kColourRowCuts = 256;
    static constexpr std::size_t kColourRows = 4;  // colours a band has rows of; more are filled in the band

    std::vector<std::uint32_t> band = std::vector<std::uint32_t>(kBandPixels);
    std::array<ColourRow, kColourRows> colour_rows;
    std::vector<Column> columns;
    std::vector<BandPart> parts;
    std::vector<int> xs;
    std::vector<int> ys;

    Scratch()
    {
        columns.reserve(Compositor::kMaxParts);
        parts.reserve(Compositor::kMaxParts);
        xs.reserve(Compositor::kMaxParts);
        ys.reserve(Compositor::kMaxParts + kColourRowCuts);
    }
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// A row of `width` pixels of the colour `pixel` that stays as it is until
// the next band: one of the kept rows, or else `at` in the band, filled.
const std::uint32_t* colour_row(Scratch& s, std::uint32_t pixel, int width, std::uint32_t* at)
{
    const auto n = static_cast<std::size_t>(width);
    ColourRow* row = nullptr;
    for (ColourRow& c : s.colour_rows)
        if (c.filled > 0 && c.pixel == pixel)
            row = &c;
    if (row == nullptr)
        for (ColourRow& c : s.colour_rows)
            if (!c.in_band) {
                row = &c;
                row->pixel = pixel;
                row->filled = 0;
                break;
            }
    if (row == nullptr || row->pixels.size() < n) {
        std::fill_n(at, n, pixel);
        return at;
    }
    if (row->filled < n) {
        std::fill(row->pixels.begin() + static_cast<std::ptrdiff_t>(row->filled),
                  row->pixels.begin() + static_cast<std::ptrdiff_t>(n), pixel);
        row->filled = n;
    }
    row->in_band = true;
    return row->pixels.data();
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

// The rop with the destination fixed at all ones (`dest_set`) or all zeros.
std::uint8_t with_dest(std::uint8_t rop, bool dest_set)
{
    std::uint8_t out = 0;
    for (unsigned i = 0; i < 8; ++i)
        if ((rop >> ((i & ~1u) | (dest_set ? 1u : 0u))) & 1u)
            out = static_cast<std::uint8_t>(out | (1u << i));
    return out;
}

// Does one recorded blit, clipped to the bitmap rectangle (x0, y0,
// out.width, out.height) that `out` holds from its top left corner.
void replay(const PendingBlit& p, const PixelView& out, int x0, int y0)
{
    const raster::BlitOp op = p.op.part(Rect{x0, y0, out.width, out.height}, x0, y0);
    if (op.to.width > 0)
        raster::blit(out, p.source, op);
}

}  // namespace

void work_out(const DeferredState& d, const PixelView& stored, const PixelView& out, int x0, int y0)
{
    const Rect whole{0, 0, out.width, out.height};
    const Rect area{x0, y0, out.width, out.height};
    std::optional<std::uint32_t> color = d.uniform;
    const PendingBlit* p = d.pending.begin();
    const PendingBlit* const end = d.pending.end();
    for (; color && p != end; ++p) {
        if (!p->op.to.touches(area))
            continue;
        if (!p->op.to.covers(area) || (*color != 0 && *color != 0xFFFFFFFFu))
            break;
        raster::BlitOp op = p->op.part(area, x0, y0);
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
    else if (p == d.pending.begin() && out.pixels != stored.pixels)
        raster::blit(out, stored, raster::BlitOp::copy(whole, x0, y0));
    for (; p != end; ++p)
        replay(*p, out, x0, y0);
}

namespace {

// A plain copy of p's source over `r`, or the one colour it is where every
// source row it takes is that colour.
KnownPixels copy_of(const PendingBlit& p, const Rect& r)
{
    const int y0 = r.y + p.op.src_dy;
    if (p.source_rows != nullptr && y0 >= 0 && y0 + r.height <= static_cast<int>(p.source_rows->colour.size())) {
        const auto first = p.source_rows->colour.begin() + y0;
        if (*first && std::all_of(first, first + r.height, [&](const auto& c) { return c == *first; }))
            return KnownPixels{*first, PixelView{}, 0, 0};
    }
    return KnownPixels{std::nullopt, p.source, r.x + p.op.src_dx, y0};
}

// What the pixels of a colour bitmap (`d` waiting over `stored`) in `r` are,
// as work_out would make them, while each recorded blit that touches `r`
// covers it and leaves one colour or a plain copy of its source.
std::optional<KnownPixels> known_pixels(const DeferredState& d, const PixelView& stored, const Rect& r)
{
    KnownPixels k;
    if (d.uniform)
        k.color = d.uniform;
    else
        k = KnownPixels{std::nullopt, stored, r.x, r.y};
    for (const PendingBlit& p : d.pending) {
        if (!p.op.to.touches(r))
            continue;
        if (!p.op.to.covers(r))
            return std::nullopt;
        std::uint8_t rop = p.op.rop;
        if (k.color && (*k.color == 0 || *k.color == 0xFFFFFFFFu))
            rop = with_dest(rop, *k.color != 0);
        if (raster::uses_dest(rop))
            return std::nullopt;
        if (!raster::uses_source(rop))
            k = KnownPixels{raster::decompose(rop, p.op.colors.pattern).x0, PixelView{}, 0, 0};
        else if (rop == 0xCC /* S */ && p.source.format == PixelFormat::Xrgb32)
            k = copy_of(p, r);
        else
            return std::nullopt;
    }
    return k;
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

// Adds to `xs` and `ys` the columns and rows at which drawing recorded into
// a bitmap (`d`) starts or ends, and the rows at which a long run of rows of one
// colour in a recorded blit's source begins or ends: in a part that none of
// them cuts, each recorded drawing covers all of it or none.
void recorded_edges(const DeferredState& d, std::vector<int>& xs, std::vector<int>& ys)
{
    for (const PendingBlit& p : d.pending) {
        xs.push_back(p.op.to.x);
        xs.push_back(p.op.to.x + p.op.to.width);
        ys.push_back(p.op.to.y);
        ys.push_back(p.op.to.y + p.op.to.height);
        colour_row_edges(p, ys);
    }
}

}  // namespace

Compositor::Compositor(Kind kind, const PixelView& dest, const Rect& r) : kind_(kind), dest_(dest), r_(r)
{
    Scratch& s = scratch();
    s.xs.clear();
    s.ys.clear();
}

Compositor Compositor::blit(const PixelView& dest, const DeferredState* waiting, const PixelView& pixels,
                            const raster::BlitOp& op)
{
    Compositor c(Kind::Blit, dest, op.to);
    c.waiting_ = waiting;
    c.pixels_ = pixels;
    c.op_ = op;
    c.reads_dest_ = raster::uses_dest(op.rop);
    c.copy_ = waiting != nullptr && op.rop == 0xCC /* S */;
    if (c.copy_) {
        Scratch& s = scratch();
        recorded_edges(*waiting, s.xs, s.ys);
        for (int& x : s.xs)
            x -= op.src_dx;
        for (int& y : s.ys)
            y -= op.src_dy;
    }
    c.cut();
    return c;
}

Compositor Compositor::paint(const PixelView& dest, const Rect& r, std::uint8_t rop, std::uint32_t pattern)
{
    Compositor c(Kind::Paint, dest, r);
    c.op_.rop = rop;
    c.op_.colors.pattern = pattern;
    c.reads_dest_ = true;
    c.cut();
    return c;
}

Compositor Compositor::fill(const Rect& r, std::uint32_t pixel)
{
    Compositor c(Kind::Fill, PixelView{}, r);
    c.pixel_ = pixel;
    c.cut();
    return c;
}

void Compositor::cut()
{
    Scratch& s = scratch();
    edges_within(s.xs, r_.x, r_.x + r_.width);
    edges_within(s.ys, r_.y, r_.y + r_.height);
    band_rows_ = std::clamp(static_cast<int>(kBandPixels) / r_.width, 1, r_.height);
    s.band.resize(std::max(kBandPixels, static_cast<std::size_t>(r_.width)));
    strip_ = 0;
    y_ = s.ys.front();
    take_strip();
}

// The columns of the strip of rows from `strip_`'s cut to the next, each
// with what is known of it there.
void Compositor::take_strip()
{
    Scratch& s = scratch();
    s.columns.clear();
    if (strip_ + 1 >= s.ys.size())
        return;
    const int top = s.ys[strip_];
    const int bottom = s.ys[strip_ + 1];
    for (std::size_t i = 0; i + 1 < s.xs.size(); ++i)
        s.columns.push_back(
            Column{s.xs[i], s.xs[i + 1] - s.xs[i], known(Rect{s.xs[i], top, s.xs[i + 1] - s.xs[i], bottom - top})});
}

std::optional<KnownPixels> Compositor::known(const Rect& part) const
{
    if (kind_ == Kind::Fill)
        return KnownPixels{pixel_, PixelView{}, 0, 0};
    if (!copy_)
        return std::nullopt;
    return known_pixels(*waiting_, pixels_, Rect{part.x + op_.src_dx, part.y + op_.src_dy, part.width, part.height});
}

// Draws `part` of the destination into `band`, which holds it from its top
// left corner (and, where the operation reads the destination, what the
// destination holds there).
void Compositor::produce(const PixelView& band, const Rect& part) const
{
    if (kind_ == Kind::Paint) {
        raster::blit_no_source(band, Rect{0, 0, part.width, part.height}, op_.rop, op_.colors.pattern);
        return;
    }
    const raster::BlitOp in_band = op_.part(part, part.x, part.y);
    if (waiting_ != nullptr)
        blit_from(band, *waiting_, pixels_, in_band);
    else
        raster::blit(band, pixels_, in_band);
}

bool Compositor::next(Band& band)
{
    Scratch& s = scratch();
    while (strip_ + 1 < s.ys.size() && y_ >= s.ys[strip_ + 1]) {
        ++strip_;
        take_strip();
    }
    if (strip_ + 1 >= s.ys.size())
        return false;
    const int top = s.ys[strip_];
    const int rows = std::min(band_rows_, s.ys[strip_ + 1] - y_);
    const std::ptrdiff_t band_stride = static_cast<std::ptrdiff_t>(r_.width) * 4;
    s.parts.clear();
    for (ColourRow& c : s.colour_rows)
        c.in_band = false;
    for (const Column& c : s.columns) {
        std::uint32_t* const at = s.band.data() + (c.x - r_.x);
        if (!c.known) {
            const PixelView b{reinterpret_cast<std::byte*>(at), c.width, rows, band_stride, PixelFormat::Xrgb32};
            const Rect part{c.x, y_, c.width, rows};
            if (reads_dest_)
                raster::blit(b, dest_, raster::BlitOp::copy(Rect{0, 0, c.width, rows}, part.x, part.y));
            produce(b, part);
            s.parts.push_back(BandPart{raster::RowPart{c.x, c.width, at, band_stride}, std::nullopt});
        } else if (c.known->color) {
            s.parts.push_back(BandPart{raster::RowPart{c.x, c.width, colour_row(s, *c.known->color, c.width, at), 0},
                                       c.known->color});
        } else {
            const KnownPixels& k = *c.known;
            s.parts.push_back(
                BandPart{raster::RowPart{c.x, c.width, k.from.row32(k.y + (y_ - top)).data() + k.x, k.from.stride},
                         std::nullopt});
        }
    }
    band = Band{y_, rows, s.parts};
    y_ += rows;
    return true;
}

void blit_from(const PixelView& dst, const Bitmap& src, const raster::BlitOp& op)
{
    blit_from(dst, src.waiting(), src.stored(), op);
}

void blit_from(const PixelView& dst, const DeferredState& waiting, const PixelView& stored, const raster::BlitOp& op)
{
    if (!waiting.waits()) {
        raster::blit(dst, stored, op);
        return;
    }
    // Bands of whole rows, or of parts of rows for a very wide blit. A copy
    // is worked out in place; any other operation a band aside first.
    static std::array<std::uint32_t, kBandPixels> band;
    const Rect& r = op.to;
    const bool in_place = op.rop == 0xCC /* S */ && dst.format == PixelFormat::Xrgb32;
    const int band_width = std::min(r.width, static_cast<int>(kBandPixels));
    const int band_rows = std::clamp(static_cast<int>(kBandPixels) / band_width, 1, r.height);
    for (int y0 = 0; y0 < r.height; y0 += band_rows) {
        const int rows = std::min(band_rows, r.height - y0);
        for (int x0 = 0; x0 < r.width; x0 += band_width) {
            const int cols = std::min(band_width, r.width - x0);
            PixelView b{reinterpret_cast<std::byte*>(band.data()), cols, rows,
                        static_cast<std::ptrdiff_t>(cols) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                        PixelFormat::Xrgb32};
            if (in_place)
                b = PixelView{
                    dst.pixels + static_cast<std::ptrdiff_t>(r.y + y0) * dst.stride +
                        static_cast<std::ptrdiff_t>(r.x + x0) * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)),
                    cols, rows, dst.stride, PixelFormat::Xrgb32};
            const int sx = r.x + x0 + op.src_dx;
            const int sy = r.y + y0 + op.src_dy;
            work_out(waiting, stored, b, sx, sy);
            if (!in_place) {
                raster::BlitOp from_band = op;
                from_band.to = Rect{r.x + x0, r.y + y0, cols, rows};
                from_band.src_dx = -(r.x + x0);
                from_band.src_dy = -(r.y + y0);
                raster::blit(dst, b, from_band);
            }
        }
    }
}

}  // namespace vl
