// Random blits against a plain model of the same operations.
#include "blit_fixture.h"

#include <random>
#include <string>
#include <vector>

namespace blit_test {
namespace {

// ---------------------------------------------------------------- random blits against a model

// What a blit must leave in the destination, pixel by pixel, from the rules
// alone: the rectangle, clipped to the destination and (when the operation
// reads one) to the source; the source converted to the destination's
// format; the pattern from the destination DC's brush; and the operation's
// truth table applied bit by bit.
struct ModelSide {
    int w, h;
    bool mono;
    Pixels px;  // as diag::bitmap_pixels gives them
    COLORREF text, bk;
};

Pixels model_blit(const ModelSide& dst, const ModelSide& src, COLORREF brush, int x, int y, int cx, int cy, int x1,
                  int y1, std::uint8_t index)
{
    const bool with_source = ((index >> 2) & 0x33) != (index & 0x33);
    const std::uint32_t keep = dst.mono ? 1u : kWhite;
    const std::uint32_t p = dst.mono ? (((brush ^ dst.bk) & 0xFFFFFF) == 0 ? kWhite : 0u) : vl::pixel_from_colorref(brush);
    Pixels out = dst.px;
    for (int Y = 0; Y < dst.h; ++Y)
        for (int X = 0; X < dst.w; ++X) {
            const long long rx = static_cast<long long>(X) - x, ry = static_cast<long long>(Y) - y;
            if (rx < 0 || ry < 0 || rx >= cx || ry >= cy)
                continue;
            std::uint32_t sv = 0;
            if (with_source) {
                const long long sx = rx + x1, sy = ry + y1;
                if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h)
                    continue;
                const std::uint32_t raw = src.px[static_cast<std::size_t>(sy * src.w + sx)];
                if (dst.mono == src.mono)
                    sv = src.mono ? (raw ? kWhite : 0u) : raw;
                else if (dst.mono)
                    sv = ((raw ^ vl::pixel_from_colorref(src.bk)) & 0xFFFFFF) == 0 ? kWhite : 0u;
                else
                    sv = vl::pixel_from_colorref(raw ? dst.bk : dst.text);
            }
            std::uint32_t& d = out[static_cast<std::size_t>(Y * dst.w + X)];
            const std::uint32_t dv = dst.mono ? (d ? kWhite : 0u) : d;
            d = reference_rop(index, p, sv, dv) & keep;
        }
    return out;
}

TEST(Blit, RandomBlitsMatchTheModel)
{
    std::mt19937 rng(20261218);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xC0, 0xC0, 0xC0)};
    const int brushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
    const COLORREF brush_colours[] = {RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                      RGB(0x40, 0x40, 0x40), RGB(0, 0, 0)};
    const auto side = [&](bool mono) {
        ModelSide m{pick(1, 70), pick(1, 5), mono, {}, colours[pick(0, 3)], colours[pick(0, 3)]};
        for (int i = 0; i < m.w * m.h; ++i) {
            // Mostly the DCs' own colours, so the mono conversions have matches to find.
            const int k = pick(0, 5);
            m.px.push_back(mono ? (k & 1u)
                                : k < 4 ? vl::pixel_from_colorref(colours[k]) : static_cast<std::uint32_t>(rng()));
        }
        return m;
    };
    const auto make = [](const ModelSide& m) {
        if (!m.mono)
            return make32(m.w, m.h, m.px);
        std::vector<std::string> rows;
        for (int y = 0; y < m.h; ++y) {
            std::string row;
            for (int x = 0; x < m.w; ++x)
                row += m.px[static_cast<std::size_t>(y * m.w + x)] ? '1' : '0';
            rows.push_back(row);
        }
        return make_mono(rows);
    };
    for_each_width([&] {
        for (int n = 0; n < 3000; ++n) {
            const ModelSide d = side(pick(0, 3) == 0);
            const bool self = pick(0, 7) == 0;
            const ModelSide s = self ? d : side(pick(0, 1) == 0);
            const int b = pick(0, 4);
            const auto index = static_cast<std::uint8_t>(pick(0, 255));
            const int x = pick(-8, d.w + 2), y = pick(-3, d.h + 1), cx = pick(-2, 80), cy = pick(-1, 7);
            const int x1 = pick(-8, s.w + 2), y1 = pick(-3, s.h + 1);

            Pair p(make(d), self ? nullptr : make(s));
            const HDC hdcSrc = self ? p.hdcDst : p.hdcSrc;
            SetTextColor(p.hdcDst, d.text);
            SetBkColor(p.hdcDst, d.bk);
            SetTextColor(hdcSrc, s.text);
            SetBkColor(hdcSrc, s.bk);
            SelectObject(p.hdcDst, GetStockObject(brushes[b]));
            ASSERT_TRUE(BitBlt(p.hdcDst, x, y, cx, cy, hdcSrc, x1, y1, rop_code(index)));
            const Pixels want = model_blit(d, self ? d : s, brush_colours[b], x, y, cx, cy, x1, y1, index);
            ASSERT_EQ(diag::bitmap_pixels(p.hbmDst), want)
                << "case " << n << ": rop 0x" << std::hex << int{index} << std::dec << (d.mono ? " mono" : " colour")
                << " " << d.w << "x" << d.h << " from " << (self ? "itself" : s.mono ? "mono" : "colour") << " "
                << s.w << "x" << s.h << " at (" << x << "," << y << ") " << cx << "x" << cy << " src (" << x1 << ","
                << y1 << ") brush " << b;
        }
    });
}

}  // namespace
}  // namespace blit_test
