// Random blits against a plain model of the same operations.
#include "blit_fixture.h"
#include "gdi/colorref.h"

#include <random>
#include <string>
#include <vector>

#include "user/window_manager.h"
#include "vl/headless.h"
#include "vl/testing.h"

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
    const std::uint32_t p =
        dst.mono ? (((brush ^ dst.bk) & 0xFFFFFF) == 0 ? kWhite : 0u) : vl::pixel_from_colorref(brush);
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

// The text and background colours the tests give the DCs.
const COLORREF kColours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xC0, 0xC0, 0xC0)};
// The stock brushes, and the colour each fills with, index for index.
const int kBrushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
const COLORREF kBrushColours[] = {RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                  RGB(0x40, 0x40, 0x40), RGB(0, 0, 0)};

TEST(Blit, RandomBlitsMatchTheModel)
{
    std::mt19937 rng(20261218);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto side = [&](bool mono) {
        ModelSide m{pick(1, 70), pick(1, 5), mono, {}, kColours[pick(0, 3)], kColours[pick(0, 3)]};
        for (int i = 0; i < m.w * m.h; ++i) {
            // Mostly the DCs' own colours, so the mono conversions have matches to find.
            const int k = pick(0, 5);
            m.px.push_back(mono    ? (k & 1u)
                           : k < 4 ? vl::pixel_from_colorref(kColours[k])
                                   : static_cast<std::uint32_t>(rng()));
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
    for_each_implementation([&] {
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
            SelectObject(p.hdcDst, GetStockObject(kBrushes[b]));
            ASSERT_TRUE(BitBlt(p.hdcDst, x, y, cx, cy, hdcSrc, x1, y1, rop_code(index)));
            const Pixels want = model_blit(d, self ? d : s, kBrushColours[b], x, y, cx, cy, x1, y1, index);
            ASSERT_EQ(diag::bitmap_pixels(p.hbmDst), want)
                << "case " << n << ": rop 0x" << std::hex << int{index} << std::dec << (d.mono ? " mono" : " colour")
                << " " << d.w << "x" << d.h << " from "
                << (self     ? "itself"
                    : s.mono ? "mono"
                             : "colour")
                << " " << s.w << "x" << s.h << " at (" << x << "," << y << ") " << cx << "x" << cy << " src (" << x1
                << "," << y1 << ") brush " << b;
        }
    });
}

// A frame composed over one colour, as the program composes each of its
// own, read back through a blit into a window and pixel by pixel: the blits
// that cover a band of one colour are worked out from their sources alone.
struct ComposeStep {
    char kind;  // 'F' fill with `brush`, 'C' blit from the colour source, 'M' from the mono one
    int brush;
    std::uint8_t rop;
    RECT rc;  // empty: the whole bitmap
};

struct ComposeCase {
    const char* name;
    std::vector<ComposeStep> steps;
    std::uint8_t read_rop;  // how the window takes the frame
};

class ComposedFrame : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedFrame, ReadsBackAsDrawnAtOnce)
{
    for_each_implementation([] {
        const ComposeCase& c = GetParam();
        const int kW = 700, kH = 40;  // several bands
        std::mt19937 rng(7);
        ModelSide colour{kW, kH, false, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        ModelSide mono{kW, kH, true, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        for (int i = 0; i < kW * kH; ++i) {
            colour.px.push_back(i % 5 == 0 ? kWhite : static_cast<std::uint32_t>(rng()) & 0x00FFFFFFu);
            mono.px.push_back((i / 7 + i / kW) % 3 == 0 ? 1u : 0u);
        }
        std::vector<std::string> rows;
        for (int y = 0; y < kH; ++y) {
            std::string row;
            for (int x = 0; x < kW; ++x)
                row += mono.px[static_cast<std::size_t>(y * kW + x)] ? '1' : '0';
            rows.push_back(row);
        }
        Pair colourPair(make32(kW, kH, colour.px), make_mono(rows));
        const HDC hdcBack = CreateCompatibleDC(nullptr);
        const HBITMAP hbmBack = vl::create_bitmap(kW, kH, vl::PixelFormat::Xrgb32);
        SelectObject(hdcBack, hbmBack);
        ModelSide back{kW, kH, false, Pixels(static_cast<std::size_t>(kW * kH), 0u), RGB(0, 0, 0), RGB(255, 255, 255)};
        for (const ComposeStep& st : c.steps) {
            const RECT rc = st.rc.right > st.rc.left ? st.rc : RECT{0, 0, kW, kH};
            SelectObject(hdcBack, GetStockObject(kBrushes[st.brush]));
            if (st.kind == 'F') {
                FillRect(hdcBack, &rc, static_cast<HBRUSH>(GetStockObject(kBrushes[st.brush])));
                back.px = model_blit(back, back, kBrushColours[st.brush], rc.left, rc.top, rc.right - rc.left,
                                     rc.bottom - rc.top, 0, 0, 0xF0 /* P */);
                continue;
            }
            const HDC hdcSrc = st.kind == 'C' ? colourPair.hdcDst : colourPair.hdcSrc;
            ASSERT_TRUE(BitBlt(hdcBack, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hdcSrc, 3, 1,
                               rop_code(st.rop)));
            back.px = model_blit(back, st.kind == 'C' ? colour : mono, kBrushColours[st.brush], rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, 3, 1, st.rop);
        }
        const HWND hwnd = vl::headless::create_test_window(kW - 20, kH);
        ModelSide window{kW - 20,      kH,
                         false,        Pixels(static_cast<std::size_t>((kW - 20) * kH), kWhite),
                         RGB(0, 0, 0), RGB(255, 255, 255)};
        ASSERT_TRUE(BitBlt(GetDC(hwnd), 0, 2, kW, kH, hdcBack, 5, 0, rop_code(c.read_rop)));
        window.px = model_blit(window, back, RGB(255, 255, 255), 0, 2, kW, kH, 5, 0, c.read_rop);
        const auto px = vl::headless::window_pixels(hwnd);
        Pixels shown;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW - 20; ++x)
                shown.push_back(px->at(x, y));
        EXPECT_EQ(shown, window.px) << "the window";
        EXPECT_EQ(diag::bitmap_pixels(hbmBack), back.px) << "the bitmap";
        DeleteDC(hdcBack);
        DeleteObject(hbmBack);
        DestroyWindow(hwnd);
    });
}

constexpr RECT kStrip{0, 0, 320, 40};
constexpr RECT kTop{0, 0, 700, 15};

INSTANTIATE_TEST_SUITE_P(
    Sequences, ComposedFrame,
    testing::Values(
        ComposeCase{"TickOverWhite",
                    {{'F', 0, 0, {}}, {'C', 0, 0x88, kTop}, {'M', 0, 0x44, kStrip}, {'C', 0, 0x44, kStrip}},
                    0xCC},
        ComposeCase{"MaskFirstOverWhite", {{'F', 0, 0, {}}, {'M', 0, 0x44, {}}, {'C', 0, 0x44, {}}}, 0xCC},
        ComposeCase{"OverBlack", {{'F', 4, 0, {}}, {'C', 0, 0xEE, {}}, {'C', 0, 0x66, {}}}, 0xCC},
        ComposeCase{"NewBitmapIsBlack", {{'C', 0, 0xEE, {}}, {'M', 0, 0x88, {}}}, 0xCC},
        ComposeCase{"OverGray", {{'F', 2, 0, {}}, {'C', 0, 0x88, {}}, {'M', 0, 0x44, {}}}, 0xCC},
        ComposeCase{"PatternOverWhite", {{'F', 0, 0, {}}, {'C', 1, 0xC0 /* P & S */, {}}, {'C', 2, 0xE2, {}}}, 0xCC},
        ComposeCase{"NotSourceThenAnd", {{'F', 0, 0, {}}, {'C', 0, 0x33, {}}, {'M', 0, 0x88, {}}}, 0xCC},
        ComposeCase{"PartialFirst", {{'F', 0, 0, {}}, {'C', 0, 0x88, kTop}, {'C', 0, 0x44, {}}}, 0xCC},
        ComposeCase{"FillsOnly", {{'F', 0, 0, {}}, {'F', 3, 0, kStrip}}, 0xCC},
        ComposeCase{"ReadByAnd", {{'F', 0, 0, {}}, {'M', 0, 0x44, {}}, {'C', 0, 0x44, kStrip}}, 0x88},
        ComposeCase{"ReadByInvert", {{'F', 4, 0, {}}, {'C', 0, 0xEE, kTop}}, 0x66}),
    [](const testing::TestParamInfo<ComposeCase>& i) { return std::string(i.param.name); });

// Drawing into a memory bitmap waits until something needs the pixels (a
// read, a blit from it, a change to a bitmap it was drawn from, a deletion);
// so does a copy into all of the window while it is covered, until it shows
// again or something else needs it. Whatever the order, every read sees what
// drawing at once would have left. The bitmaps are wide enough for a read to
// be worked out in several bands.
TEST(Blit, DrawingThatWaitsReadsBackAsDrawingAtOnce)
{
    std::mt19937 rng(20261219);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The program's operations and the fill come up most, so that runs of
    // them over one colour (the shortcut reads take) are common.
    const std::uint8_t common[] = {0x88 /* S & D */,
                                   0x44 /* S & ~D */,
                                   0xCC /* S */,
                                   0xEE /* S | D */,
                                   0x66 /* S ^ D */,
                                   0x00,
                                   0xFF,
                                   0xF0 /* P */};
    const int kW = 900, kH = 24;  // 900 x 24 pixels: three bands
    const HWND hwnd = vl::headless::create_test_window(kW, kH);
    const HDC hdcWindow = GetDC(hwnd);

    struct Slot {
        HDC hdc = nullptr;
        HBITMAP hbm = nullptr;
        ModelSide m;
    };
    std::vector<Slot> slots(4);
    const auto remake = [&](Slot& sl, bool mono) {
        if (sl.hdc == nullptr)
            sl.hdc = CreateCompatibleDC(nullptr);
        SelectObject(sl.hdc, vl::default_bitmap());
        if (sl.hbm != nullptr) {
            ASSERT_TRUE(DeleteObject(sl.hbm));
        }
        // Mostly one size, so that blits of whole bitmaps cover one another.
        const bool odd = pick(0, 2) == 0;
        sl.m = ModelSide{odd ? pick(1, kW) : kW, odd ? pick(1, kH) : kH, mono, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        sl.m.px.assign(static_cast<std::size_t>(sl.m.w * sl.m.h), 0u);  // new bitmaps are black
        sl.hbm = vl::create_bitmap(sl.m.w, sl.m.h, mono ? vl::PixelFormat::Mono1 : vl::PixelFormat::Xrgb32);
        SelectObject(sl.hdc, sl.hbm);
        SetTextColor(sl.hdc, sl.m.text);
        SetBkColor(sl.hdc, sl.m.bk);
    };
    for (std::size_t i = 0; i < slots.size(); ++i)
        remake(slots[i], i == 3);
    ModelSide window{
        kW, kH, false, Pixels(static_cast<std::size_t>(kW * kH), kWhite), RGB(0, 0, 0), RGB(255, 255, 255)};
    const auto window_now = [&] {
        const auto px = vl::headless::window_pixels(hwnd);
        Pixels out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                out.push_back(px->at(x, y));
        return out;
    };

    // While covered the window is read only when it shows again, so that
    // what waits in it is settled by what happens to the bitmaps.
    bool covered = false;
    const auto check_window = [&] {
        if (!covered) {
            ASSERT_EQ(window_now(), window.px);
        }
    };

    for_each_implementation([&] {
        for (int n = 0; n < 1500; ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            Slot& d = slots[static_cast<std::size_t>(pick(0, 3))];
            const int action = pick(0, 14);
            if (action <= 2) {
                // A fill, mostly of the whole bitmap and white or black.
                const int b = pick(0, 2) != 0 ? 4 * pick(0, 1) : pick(0, 4);
                RECT rc{0, 0, d.m.w, d.m.h};
                if (action == 2)
                    rc = RECT{pick(-2, d.m.w), pick(-2, d.m.h), pick(0, d.m.w + 2), pick(0, d.m.h + 2)};
                FillRect(d.hdc, &rc, static_cast<HBRUSH>(GetStockObject(kBrushes[b])));
                SelectObject(d.hdc, GetStockObject(kBrushes[b]));
                d.m.px = model_blit(d.m, d.m, kBrushColours[b], rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                    0, 0, 0xF0 /* P */);
            } else if (action <= 6) {
                // A blit between bitmaps, or within one.
                Slot& s = slots[static_cast<std::size_t>(pick(0, 3))];
                const int b = pick(0, 4);
                const auto index = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : common[pick(0, 7)]);
                d.m.text = kColours[pick(0, 3)];
                d.m.bk = kColours[pick(0, 3)];
                SetTextColor(d.hdc, d.m.text);
                SetBkColor(d.hdc, d.m.bk);
                SelectObject(d.hdc, GetStockObject(kBrushes[b]));
                const bool whole = pick(0, 1) == 0;
                const int x = whole ? 0 : pick(-8, d.m.w), y = whole ? 0 : pick(-3, d.m.h);
                const int cx = whole ? d.m.w : pick(0, d.m.w + 8), cy = whole ? d.m.h : pick(0, d.m.h + 3);
                const int x1 = whole ? 0 : pick(-8, s.m.w), y1 = whole ? 0 : pick(-3, s.m.h);
                ASSERT_TRUE(BitBlt(d.hdc, x, y, cx, cy, s.hdc, x1, y1, rop_code(index)));
                d.m.px = model_blit(d.m, s.m, kBrushColours[b], x, y, cx, cy, x1, y1, index);
            } else if (action <= 9) {
                // A blit into the window, which works the source out on the
                // way; often a copy of all of it, as each frame is.
                Slot& s = slots[static_cast<std::size_t>(pick(0, 2))];
                const bool whole = pick(0, 1) == 0;
                const auto index = static_cast<std::uint8_t>(whole || pick(0, 1) == 0 ? 0xCC : common[pick(0, 7)]);
                const int x = whole ? 0 : pick(-8, 40), y = whole ? 0 : pick(-3, 6);
                const int x1 = whole ? 0 : pick(-8, 40), y1 = whole ? 0 : pick(-3, 6);
                ASSERT_TRUE(BitBlt(hdcWindow, x, y, kW, kH, s.hdc, x1, y1, rop_code(index)));
                window.px = model_blit(window, s.m, RGB(255, 255, 255), x, y, kW, kH, x1, y1, index);
                check_window();
            } else if (action == 12 || action == 13) {
                // Into the window from no bitmap: a fill, a pattern or a copy
                // within it, between the blits whose parts of one colour the
                // window may remember.
                const int b = pick(0, 4);
                const int x = pick(-8, kW), y = pick(-3, kH), cx = pick(0, kW), cy = pick(0, kH);
                const int kind = pick(0, 2);
                if (kind == 0) {
                    const RECT rc{x, y, x + cx, y + cy};
                    FillRect(hdcWindow, &rc, static_cast<HBRUSH>(GetStockObject(kBrushes[b])));
                    window.px = model_blit(window, window, kBrushColours[b], x, y, cx, cy, 0, 0, 0xF0 /* P */);
                } else {
                    const auto index = static_cast<std::uint8_t>(kind == 1 ? 0x55 /* ~D */ : 0xCC);
                    const int x1 = pick(-8, kW), y1 = pick(-3, kH);
                    ASSERT_TRUE(BitBlt(hdcWindow, x, y, cx, cy, hdcWindow, x1, y1, rop_code(index)));
                    window.px = model_blit(window, window, RGB(255, 255, 255), x, y, cx, cy, x1, y1, index);
                }
                check_window();
            } else if (action == 14) {
                // Another window covers all of it, or it shows again.
                covered = !covered;
                vl::handle_backend_event(
                    vl::Event{.kind = covered ? vl::EventKind::Covered : vl::EventKind::Expose, .window = hwnd});
                check_window();
            } else if (action == 10) {
                const int x = pick(0, d.m.w - 1), y = pick(0, d.m.h - 1);
                ASSERT_EQ(diag::bitmap_pixel(d.hbm, x, y), d.m.px[static_cast<std::size_t>(y * d.m.w + x)]);
            } else {
                // A new bitmap in place of one that others may have been drawn from.
                remake(d, &d == &slots[3]);
            }
        }
        for (const Slot& sl : slots)
            ASSERT_EQ(diag::bitmap_pixels(sl.hbm), sl.m.px);
        ASSERT_EQ(window_now(), window.px);
    });
    for (Slot& sl : slots) {
        DeleteDC(sl.hdc);
        DeleteObject(sl.hbm);
    }
}

}  // namespace
}  // namespace blit_test
