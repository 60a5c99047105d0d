// BitBlt and FillRect: every source/destination raster operation as a truth
// table, the pattern operations against a bit-by-bit reference, monochrome
// expansion and reduction, clipping at every edge, window DCs, and the
// per-frame path's freedom from allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gdi/objects.h"
#include "gdi/raster.h"
#include "vl/diagnostics.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/win32.h"

// Counts allocations while a test asks for it.
namespace {
// Gates the counter below, so that only allocations made while a test has it set are counted. Both
// variables are atomic because operator new can be entered from several threads.
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};
}  // namespace

// GCC sees malloc meet free across the inlined replacements and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    // Relaxed order is enough: only the total matters, and no other data is published through
    // these variables.
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the next step would turn into bad_alloc, although operator
    // new must give a non-null pointer for a zero size. Asking for one byte avoids that.
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

// Replaced together with operator new because its memory now comes from malloc and has to go back
// through free.
void operator delete(void* p) noexcept { std::free(p); }

// The sized form must be replaced too, since the compiler may call it in place of the plain one.
// The size is ignored because free does not need it.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace diag = vl::diagnostics;
using Pixels = std::vector<std::uint32_t>;

// White is expected with its unused top byte set, whereas grey is 0x00808080 with a clear one.
// Pixel comparisons here cover all 32 bits, so the top byte counts.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// px holds w * h pixels row by row, so pixel (x, y) is px[y * w + x]; a shorter vector would be
// read past its end. The caller owns the bitmap returned.
HBITMAP make32(int w, int h, const Pixels& px)
{
    const HBITMAP hbm = vl::create_bitmap(w, h, vl::PixelFormat::Xrgb32);
    const vl::Surface s = *vl::bitmap_surface(hbm);
    // Writes go through row32(y) and not through one running pointer, so the copy does not depend
    // on how far apart the surface's rows lie.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row32(y)[static_cast<std::size_t>(x)] = px[static_cast<std::size_t>(y * w + x)];
    return hbm;
}

HBITMAP make32(int w, int h, std::uint32_t fill) { return make32(w, h, Pixels(static_cast<std::size_t>(w * h), fill)); }

// Rows of '0' and '1', leftmost pixel first.
HBITMAP make_mono(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so there must be at least one row and every other row
    // must be at least as long.
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    const HBITMAP hbm = vl::create_bitmap(w, h, vl::PixelFormat::Mono1);
    const vl::Surface s = *vl::bitmap_surface(hbm);
    // The leftmost pixel of a byte is its highest bit: x = 10 lands in byte 1 with mask 0x80 >> 2
    // = 0x20. Bits are only ever set here, so the zeros in the strings rely on a new bitmap
    // starting out all 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '1')
                s.row(y)[static_cast<std::size_t>(x / 8)] |= static_cast<std::byte>(0x80 >> (x % 8));
    return hbm;
}

// The definition of a ternary raster operation, one bit at a time.
std::uint32_t reference_rop(std::uint8_t index, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const unsigned pb = (p >> bit) & 1, sb = (s >> bit) & 1, db = (d >> bit) & 1;
        // The three input bits form a number from 0 to 7 that picks one bit of the index. With
        // index 0xCC and p = 0, s = 1, d = 0 the number is 2, and bit 2 of 0xCC is 1; the result
        // follows s for each choice of p and d, which makes 0xCC a plain copy.
        out |= static_cast<std::uint32_t>((index >> (4 * pb + 2 * sb + db)) & 1) << bit;
    }
    return out;
}

// A destination and a source memory DC, each holding its own bitmap, given
// back and deleted at the end.
struct Pair {
    HDC hdcDst = CreateCompatibleDC(nullptr);
    HDC hdcSrc = CreateCompatibleDC(nullptr);
    HBITMAP hbmDst = nullptr;
    HBITMAP hbmSrc = nullptr;

    // Takes over both bitmaps, which the destructor deletes, so a caller must not delete them
    // itself or use them after the Pair is gone.
    Pair(HBITMAP dst, HBITMAP src) : hbmDst(dst), hbmSrc(src)
    {
        SelectObject(hdcDst, hbmDst);
        // With no source bitmap the source DC keeps the default bitmap it was created with, which
        // several tests below depend on.
        if (hbmSrc != nullptr)
            SelectObject(hdcSrc, hbmSrc);
    }
    ~Pair()
    {
        // The DCs go first: a bitmap still selected into a DC cannot be deleted, so the reverse
        // order would leak both bitmaps.
        DeleteDC(hdcDst);
        DeleteDC(hdcSrc);
        DeleteObject(hbmDst);
        DeleteObject(hbmSrc);
    }
};

// Runs `body` with the widest vector loops this processor has and again
// with the narrow ones, which other processors run.
template <class F>
void for_each_width(F body)
{
    // A failed ASSERT inside body returns from body alone, so the other width is still tried and
    // the reset after the loop still happens.
    for (const auto width : {vl::raster::VectorWidth::Widest, vl::raster::VectorWidth::Narrow}) {
        SCOPED_TRACE(width == vl::raster::VectorWidth::Widest ? "widest loops" : "narrow loops");
        vl::raster::set_vector_width(width);
        body();
    }
    // The width is a process-wide setting as used here, so it is put back for the tests that do
    // not choose one.
    vl::raster::set_vector_width(vl::raster::VectorWidth::Widest);
}

// The stock brushes in the order of the colour tables the tests keep.
int brushes_by_index(int i)
{
    // Index 0 is white and 4 is black, matching brush_colours in the tests. There is no range
    // check, so i must be 0 to 4.
    const int brushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
    return brushes[i];
}

// Puts the index where BitBlt looks for it, in bits 16 to 23. Index 0xCC gives 0x00CC0000, which
// acts as SRCCOPY (0x00CC0020) does.
DWORD rop_code(std::uint8_t index)
{
    return static_cast<DWORD>(index) << 16;  // the low word does not change the operation
}

// ---------------------------------------------------------------- the 16 source/destination operations

struct SdOp {
    const char* name;
    DWORD rop;
    // Works on whole 32-bit words, top byte included. Mono tests call it with 0 or 1 and keep bit
    // 0 of the answer.
    std::uint32_t (*f)(std::uint32_t s, std::uint32_t d);
};

// The rows run in order of their index byte: 0x00, 0x11, 0x22 and so on up to 0xFF. Both halves of
// the byte are equal because the upper half answers for pattern bits of 1 and the lower for 0, and
// these operations do not look at the pattern.
const SdOp kSdOps[] = {
    {"BLACKNESS", BLACKNESS, [](std::uint32_t, std::uint32_t) { return 0u; }},
    {"NOTSRCERASE", NOTSRCERASE, [](std::uint32_t s, std::uint32_t d) { return ~(s | d); }},
    {"NotSrcAndDst", 0x00220326u, [](std::uint32_t s, std::uint32_t d) { return ~s & d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](std::uint32_t s, std::uint32_t) { return ~s; }},
    {"SRCERASE", SRCERASE, [](std::uint32_t s, std::uint32_t d) { return s & ~d; }},
    {"DSTINVERT", DSTINVERT, [](std::uint32_t, std::uint32_t d) { return ~d; }},
    {"SRCINVERT", SRCINVERT, [](std::uint32_t s, std::uint32_t d) { return s ^ d; }},
    {"NotSrcAndDstNand", 0x007700E6u, [](std::uint32_t s, std::uint32_t d) { return ~(s & d); }},
    {"SRCAND", SRCAND, [](std::uint32_t s, std::uint32_t d) { return s & d; }},
    {"SrcXnorDst", 0x00990066u, [](std::uint32_t s, std::uint32_t d) { return ~(s ^ d); }},
    {"DstOnly", 0x00AA0029u, [](std::uint32_t, std::uint32_t d) { return d; }},
    {"MERGEPAINT", MERGEPAINT, [](std::uint32_t s, std::uint32_t d) { return ~s | d; }},
    {"SRCCOPY", SRCCOPY, [](std::uint32_t s, std::uint32_t) { return s; }},
    {"SrcOrNotDst", 0x00DD0228u, [](std::uint32_t s, std::uint32_t d) { return s | ~d; }},
    {"SRCPAINT", SRCPAINT, [](std::uint32_t s, std::uint32_t d) { return s | d; }},
    {"WHITENESS", WHITENESS, [](std::uint32_t, std::uint32_t) { return ~0u; }},
};

// Test names may hold only letters, digits and underscores and must differ within the suite, which
// is why the table spells out names for the operations that have no Win32 constant.
std::string op_name(const testing::TestParamInfo<SdOp>& i) { return i.param.name; }

class SourceDestOp : public testing::TestWithParam<SdOp> {};

// 45 wide, so that every loop of a row runs: 16 and 8 pixels at a time for
// colour sources, 32 and 8 for mono ones, and a tail of five.
constexpr int kW = 45;
constexpr int kH = 4;
// Black and white exercise bits that are all equal, and the two mixed values catch bytes that are
// swapped or dropped.
const std::uint32_t kValues[4] = {0x00000000u, kWhite, 0x00123456u, 0x00A5C3F0u};

std::uint32_t s_at(int x, int) { return kValues[x % 4]; }
// The source value changes at each pixel and the destination value every four pixels, so each run
// of 16 pixels from x = 0 meets all 16 pairs of values. Adding y shifts the pairing from row to
// row, so a row read from the wrong place shows.
std::uint32_t d_at(int x, int y) { return kValues[(x / 4 + y) % 4]; }

TEST_P(SourceDestOp, ColourOntoColour)
{
    for_each_width([] {
        const SdOp& op = GetParam();
        Pixels s, d;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                s.push_back(s_at(x, y));
                d.push_back(d_at(x, y));
            }
        // Built anew for each width, because the blit overwrites the destination and the second
        // pass needs the original pixels.
        Pair p(make32(kW, kH, d), make32(kW, kH, s));
        ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, kH, p.hdcSrc, 0, 0, op.rop));
        // Worked out from the generating functions and not from the bitmaps, so damage to the
        // source or a wrong starting destination cannot leak into the expectation.
        Pixels want;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                want.push_back(op.f(s_at(x, y), d_at(x, y)));
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
    });
}

TEST_P(SourceDestOp, ResultIsTheIndexWhenSourceAndDestAreTheTruthTableInputs)
{
    const SdOp& op = GetParam();
    // Within each nibble 0xC is the source column of the truth table and 0xA the destination
    // column, so the result spells out the operation's own index. For SRCERASE, 0xCC & ~0xAA =
    // 0xCC & 0x55 = 0x44, which is its index byte.
    Pair p(make32(kW, 1, 0xAAAAAAAAu), make32(kW, 1, 0xCCCCCCCCu));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, 1, p.hdcSrc, 0, 0, op.rop));
    // Multiplying by 0x01010101 repeats the byte in all four places of a pixel: 0x44 becomes
    // 0x44444444.
    const std::uint32_t index = (op.rop >> 16) & 0xFF;
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(kW, index * 0x01010101u));
}

// A mono source takes the destination DC's text colour for 0 bits and its
// background colour for 1 bits; the source DC's colours play no part.
TEST_P(SourceDestOp, MonoOntoColour)
{
    for_each_width([] {
        const SdOp& op = GetParam();
        // One character for each of the kW pixels, with no short repeating period, so reading a
        // wrong byte or bit changes the outcome.
        const std::string bits = "110100101110001011010011101000110110010111001";
        struct Colours {
            COLORREF text, bk;
        };
        // The first pair is plain black and white, where a mask would do. The second has three
        // different channels in each colour, so mixing up the red-low COLORREF order and the
        // pixel's red-high order shows: RGB(200, 100, 50) must arrive as 0x00C86432.
        for (const Colours c : {Colours{RGB(0, 0, 0), RGB(255, 255, 255)}, Colours{RGB(1, 2, 3), RGB(200, 100, 50)}}) {
            Pixels d;
            for (int x = 0; x < kW; ++x)
                d.push_back(d_at(x, 0));
            Pair p(make32(kW, 1, d), make_mono({bits}));
            SetTextColor(p.hdcDst, c.text);
            SetBkColor(p.hdcDst, c.bk);
            // Decoy colours: neither value occurs in the expectation, so a blit that consulted the
            // source DC would fail.
            SetTextColor(p.hdcSrc, RGB(9, 9, 9));
            SetBkColor(p.hdcSrc, RGB(7, 7, 7));
            ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, 1, p.hdcSrc, 0, 0, op.rop));
            const std::uint32_t zero = vl::pixel_from_colorref(c.text);
            const std::uint32_t one = vl::pixel_from_colorref(c.bk);
            Pixels want;
            for (int x = 0; x < kW; ++x)
                want.push_back(
                    op.f(bits[static_cast<std::size_t>(x)] == '1' ? one : zero, d[static_cast<std::size_t>(x)]));
            EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want) << "text " << c.text << " bk " << c.bk;
        }
    });
}

TEST_P(SourceDestOp, MonoOntoMono)
{
    const SdOp& op = GetParam();
    // Read together with the string below, every four pixels go through the source and destination
    // pairs 00, 01, 10 and 11, the full truth table.
    const std::string s = "001100110011001100110011001100110011001100110";
    const std::string d = "010101010101010101010101010101010101010101010";
    Pair p(make_mono({d}), make_mono({s}));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, 1, p.hdcSrc, 0, 0, op.rop));
    Pixels want;
    // The inputs are 0 or 1 but the operations invert whole words, so ~(0 | 0) is 0xFFFFFFFF.
    // Masking with 1 reduces it to the single bit that a mono bitmap reports.
    for (int x = 0; x < kW; ++x)
        want.push_back(op.f(s[static_cast<std::size_t>(x)] == '1', d[static_cast<std::size_t>(x)] == '1') & 1u);
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

// Each of the sixteen operations goes through all four tests above.
INSTANTIATE_TEST_SUITE_P(All16, SourceDestOp, testing::ValuesIn(kSdOps), op_name);

// ---------------------------------------------------------------- all 256 operations, with a pattern

struct BrushCase {
    const char* name;
    int stock;
    // The brush's colour as a pixel value, given to the reference in place of the brush itself, so
    // it must agree with stock.
    std::uint32_t pattern;
};

class EveryRop : public testing::TestWithParam<BrushCase> {};

TEST_P(EveryRop, MatchesTheBitByBitDefinition)
{
    for_each_width([] {
        const BrushCase& b = GetParam();
        // The third pixel pair, 0x00CCCCCC over 0x00AAAAAA, holds the truth-table inputs. With
        // index 0xB8 and a white pattern its low bytes become 0xBBBBBB, the upper half of the
        // index repeated, and its top byte, where source and destination are 0, takes bit 4 of the
        // index and becomes 0xFF.
        const Pixels s = {0x00000000u, kWhite,      0x00CCCCCCu, 0x0012F0A5u, 0x00FF00FFu,
                          0x00808080u, 0x00010203u, 0x00C0C0C0u, 0x00404040u, 0x00FFFF00u};
        const Pixels d = {kWhite,      0x00000000u, 0x00AAAAAAu, 0x005A5A5Au, 0x00123456u,
                          0x00C0C0C0u, 0x00FEDCBAu, 0x00808080u, 0x00404041u, 0x0000FFFFu};
        const int n = static_cast<int>(s.size());
        for (int index = 0; index < 256; ++index) {
            // A new pair for each index, because the previous operation has overwritten the
            // destination.
            Pair p(make32(n, 1, d), make32(n, 1, s));
            // The pattern comes from the brush selected in the destination DC; the source DC keeps
            // its own and has no say.
            SelectObject(p.hdcDst, GetStockObject(b.stock));
            ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, n, 1, p.hdcSrc, 0, 0, rop_code(static_cast<std::uint8_t>(index))));
            Pixels want;
            for (int x = 0; x < n; ++x)
                want.push_back(reference_rop(static_cast<std::uint8_t>(index), b.pattern,
                                             s[static_cast<std::size_t>(x)], d[static_cast<std::size_t>(x)]));
            EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want) << "rop index 0x" << std::hex << index;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Brushes, EveryRop,
                         testing::Values(BrushCase{"White", WHITE_BRUSH, kWhite}, BrushCase{"Black", BLACK_BRUSH, 0u},
                                         BrushCase{"Gray", GRAY_BRUSH, 0x00808080u},
                                         BrushCase{"LightGray", LTGRAY_BRUSH, 0x00C0C0C0u}),
                         [](const testing::TestParamInfo<BrushCase>& i) { return std::string(i.param.name); });

TEST(Blit, PatternOperationWithTheNullBrushFailsAndDrawsNothing)
{
    Pair p(make32(3, 1, 0x00123456u), make32(3, 1, kWhite));
    SelectObject(p.hdcDst, GetStockObject(NULL_BRUSH));
    // This operation does not read a source, so the null source DC is not what makes it fail; the
    // missing brush is.
    EXPECT_FALSE(BitBlt(p.hdcDst, 0, 0, 3, 1, nullptr, 0, 0, 0x00F00021u));  /* 0xF0: P */
    // Here the source is valid, so again the brush alone causes the failure. The pixel check below
    // shows that neither call drew before failing.
    EXPECT_FALSE(BitBlt(p.hdcDst, 0, 0, 3, 1, p.hdcSrc, 0, 0, 0x00C000CAu)); /* 0xC0: P & S */
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(3, 0x00123456u));
    EXPECT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 1, p.hdcSrc, 0, 0, SRCCOPY));  // no pattern: fine
}

TEST(Blit, PatternOntoMonoUsesWhetherTheBrushIsTheBackgroundColour)
{
    Pair p(make_mono({"0000", "1111"}), nullptr);
    // The DC's background is still its initial white, so the white brush matches it and gives 1
    // bits, and the black brush gives 0 bits.
    SelectObject(p.hdcDst, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 2, 2, nullptr, 0, 0, 0x00F00021u)); /* 0xF0: P */
    SelectObject(p.hdcDst, GetStockObject(BLACK_BRUSH));
    // With the pattern bit 0 the exclusive-or keeps the right half as it was, 0 0 above and 1 1
    // below. Had black counted as 1, the two rows would have come out swapped.
    ASSERT_TRUE(BitBlt(p.hdcDst, 2, 0, 2, 2, nullptr, 0, 0, 0x005A0049u)); /* 0x5A: P ^ D */
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{1, 1, 0, 0, 1, 1, 1, 1}));
}

// ---------------------------------------------------------------- monochrome expansion and reduction

// Every bit offset into the source, so each way a group of bits can
// straddle bytes is taken, over a width that runs the 32-pixel loop, the
// eight-pixel loop and a tail.
TEST(Blit, MonoSourceAtEveryBitOffset)
{
    for_each_width([] {
        const std::string bits = "1011001110001011110100101101001110010110100111010001101100101110";
        // Offsets 0 to 15 start in the first and in the second byte at each of the eight bit
        // positions. The last one reads bits 15 to 59 of the 64, so the source never runs out and
        // clipping stays out of the test.
        for (int x1 = 0; x1 < 16; ++x1) {
            const int w = 45;
            Pair p(make32(w, 1, 0x00123456u), make_mono({bits}));
            ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, w, 1, p.hdcSrc, x1, 0, SRCCOPY));
            Pixels want;
            for (int x = 0; x < w; ++x)
                want.push_back(bits[static_cast<std::size_t>(x1 + x)] == '1' ? kWhite : 0u);
            EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want) << "source x " << x1;
        }
    });
}

TEST(Blit, MonoSourceIntoAnOffsetDestination)
{
    const std::string bits = "110100101110001011";
    Pair p(make32(25, 2, 0x00123456u), make_mono({bits, bits}));
    // With the DC's initial colours a 0 bit is black and clears the pixel, and a 1 bit is white
    // and keeps it. Destination pixel x reads bit x - 5, so x = 7 takes bit 2, a 0, and turns
    // black.
    ASSERT_TRUE(BitBlt(p.hdcDst, 5, 1, 18, 1, p.hdcSrc, 0, 1, SRCAND));
    for (int x = 0; x < 25; ++x) {
        const bool inside = x >= 5 && x < 23;
        const std::uint32_t want = inside && bits[static_cast<std::size_t>(x - 5)] == '0' ? 0u : 0x00123456u;
        EXPECT_EQ(*diag::bitmap_pixel(p.hbmDst, x, 1), want) << "x " << x;
        // Row 0 lies above the one-row rectangle and must keep its fill at every x.
        EXPECT_EQ(*diag::bitmap_pixel(p.hbmDst, x, 0), 0x00123456u) << "x " << x;
    }
}

// A colour source into a mono destination: a pixel of the source DC's
// background colour becomes 1, any other 0.
TEST(Blit, ColourOntoMonoMatchesTheSourceBackgroundColour)
{
    // The near misses matter: 0x00FEFFFF and 0x000A141F each differ from a tested background by
    // one bit and must still give 0. The ninth pixel carries the row into a second byte of the
    // mono destination.
    const Pixels s = {kWhite, 0x00000000u, 0x000A141Eu, 0x00FEFFFFu, 0x000A141Eu,
                      kWhite, 0x00808080u, 0x000A141Fu, 0x000A141Eu};
    struct Case {
        COLORREF src_bk;
        Pixels want;
    };
    // White matches pixels 0 and 5. The second background is 0x001E140A as a COLORREF and must be
    // turned round to 0x000A141E before comparing, when it matches pixels 2, 4 and 8.
    for (const Case& c : {Case{RGB(255, 255, 255), {1, 0, 0, 0, 0, 1, 0, 0, 0}},
                          Case{RGB(0x0A, 0x14, 0x1E), {0, 0, 1, 0, 1, 0, 0, 0, 1}}}) {
        Pair p(make_mono({"000000000"}), make32(9, 1, s));
        SetBkColor(p.hdcSrc, c.src_bk);
        SetBkColor(p.hdcDst, RGB(1, 1, 1));  // the destination's colour plays no part
        ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 9, 1, p.hdcSrc, 0, 0, SRCCOPY));
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), c.want) << "source bk " << c.src_bk;
    }
}

TEST(Blit, SourceDcWithTheDefaultBitmapGivesOnePixelOfTextColour)
{
    Pair p(make32(3, 3, 0x00123456u), nullptr);  // the source DC keeps its 1x1 default bitmap
    SetTextColor(p.hdcDst, RGB(0x10, 0x20, 0x30));
    // The request is 3 x 3 but the source is a single pixel, so clipping leaves just (0, 0). Its
    // bit is 0, which becomes the text colour, 0x00102030 as a pixel.
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 3, p.hdcSrc, 0, 0, SRCCOPY));
    Pixels want(9, 0x00123456u);
    want[0] = 0x00102030u;
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

// A bitmap that failed to load is a null handle: selecting it fails, so the
// source DC keeps its 1x1 default bitmap and only one pixel is combined.
TEST(Blit, NullBitmapSelectionLeavesTheDefaultBitmapAsTheSource)
{
    Pair p(make32(3, 2, 0x00123456u), nullptr);
    const HGDIOBJ prev = SelectObject(p.hdcSrc, nullptr);
    EXPECT_EQ(prev, nullptr);
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 2, p.hdcSrc, 0, 0, SRCAND));
    // prev is null, so the usual step of putting the old object back fails as well and changes
    // nothing. A caller that ignores both results therefore goes on with the default bitmap.
    EXPECT_EQ(SelectObject(p.hdcSrc, prev), nullptr);
    EXPECT_EQ(diag::selected_bitmap(p.hdcSrc), diag::default_bitmap());
    Pixels want(6, 0x00123456u);
    want[0] = 0u;  // the default bitmap's one 0 bit, as the text colour black
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

// ---------------------------------------------------------------- clipping

struct ClipCase {
    const char* name;
    // x and y place the rectangle in the destination, cx and cy give its size, and x1 and y1 are
    // the source point that lands on (x, y).
    int x, y, cx, cy, x1, y1;
};

class Clip : public testing::TestWithParam<ClipCase> {};

// The source and destination differ in both width and height, so clipping against the wrong one's
// size shows.
constexpr int kSrcW = 6, kSrcH = 5, kDstW = 7, kDstH = 6;
constexpr std::uint32_t kUntouched = 0x00ABCDEFu;

std::uint32_t src_pixel(int x, int y)
{
    // Each source position gets its own value, with the column in the red byte and the row in the
    // blue: (2, 1) gives 0x00030002. Adding 1 keeps it away from black, and no position produces
    // kUntouched.
    return 0x00010000u * static_cast<std::uint32_t>(x + 1) + static_cast<std::uint32_t>(y + 1);
}

// The destination after a copy, written from the rules: a pixel changes when
// it is inside the destination rectangle and its source pixel exists.
Pixels expected_copy(const ClipCase& c)
{
    Pixels out;
    for (int y = 0; y < kDstH; ++y)
        for (int x = 0; x < kDstW; ++x) {
            // The sums need 64 bits. In the FarLeft case pixel 0 has rx = 0 - INT_MIN =
            // 2147483648, one past the width of INT_MAX. Its source column works out as 0, which
            // exists, so only the rectangle test keeps it unchanged.
            const long long rx = x - static_cast<long long>(c.x), ry = y - static_cast<long long>(c.y);
            const long long sx = rx + c.x1, sy = ry + c.y1;
            // A negative width or height admits no pixel, since rx cannot be at least 0 and also
            // below -2. Such a blit copies nothing; it does not mirror.
            const bool in_rect = rx >= 0 && ry >= 0 && rx < c.cx && ry < c.cy;
            const bool in_src = sx >= 0 && sy >= 0 && sx < kSrcW && sy < kSrcH;
            out.push_back(in_rect && in_src ? src_pixel(static_cast<int>(sx), static_cast<int>(sy)) : kUntouched);
        }
    return out;
}

TEST_P(Clip, CopiesOnlyWhereDestinationAndSourceBothExist)
{
    const ClipCase& c = GetParam();
    Pixels s;
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x)
            s.push_back(src_pixel(x, y));
    Pair p(make32(kDstW, kDstH, kUntouched), make32(kSrcW, kSrcH, s));
    // Success is expected in every case, also when clipping leaves nothing to copy.
    EXPECT_TRUE(BitBlt(p.hdcDst, c.x, c.y, c.cx, c.cy, p.hdcSrc, c.x1, c.y1, SRCCOPY));
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), expected_copy(c));
}

// In BothClipped, x = -1 and x1 = 3 make destination column x read source column x + 4, so only
// columns 0 and 1 have a source. y = 2 and y1 = -1 make row y read row y - 3, so rows 3 to 5 are
// copied: six pixels out of a 9 x 9 request.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Clip,
    testing::Values(ClipCase{"Inside", 1, 1, 3, 2, 2, 1}, ClipCase{"LeftEdge", -2, 1, 4, 3, 0, 0},
                    ClipCase{"TopEdge", 1, -3, 3, 5, 0, 0}, ClipCase{"RightEdge", 5, 0, 4, 3, 0, 0},
                    ClipCase{"BottomEdge", 0, 4, 3, 9, 0, 0}, ClipCase{"EveryEdge", -1, -1, 20, 20, 0, 0},
                    ClipCase{"SourceLeft", 0, 0, 4, 3, -2, 0}, ClipCase{"SourceTop", 0, 0, 4, 4, 1, -3},
                    ClipCase{"SourceRight", 0, 0, 5, 2, 4, 0}, ClipCase{"SourceBottom", 0, 0, 3, 5, 0, 3},
                    ClipCase{"SourceOutOnEverySide", 1, 1, 10, 10, -2, -2}, ClipCase{"BothClipped", -1, 2, 9, 9, 3, -1},
                    ClipCase{"OffDestinationRight", 7, 0, 3, 3, 0, 0},
                    ClipCase{"OffDestinationAbove", 0, -4, 3, 4, 0, 0},
                    ClipCase{"OutsideSourceRight", 0, 0, 3, 3, 6, 0}, ClipCase{"OutsideSourceAbove", 0, 0, 3, 5, 0, -5},
                    ClipCase{"ZeroWidth", 0, 0, 0, 3, 0, 0}, ClipCase{"ZeroHeight", 0, 0, 3, 0, 0, 0},
                    ClipCase{"NegativeWidth", 3, 0, -2, 3, 0, 0}, ClipCase{"NegativeHeight", 0, 3, 3, -2, 0, 0},
                    ClipCase{"HugeExtent", 2, 2, INT_MAX, INT_MAX, 0, 0},
                    ClipCase{"FarRight", INT_MAX, 0, INT_MAX, 3, 0, 0},
                    ClipCase{"FarLeft", INT_MIN, 0, INT_MAX, 3, INT_MIN, 0},
                    ClipCase{"SourceFarAway", 0, 0, 3, 3, INT_MAX, INT_MIN}),
    [](const testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST(Blit, MonoSourceIsClippedLikeAnyOther)
{
    Pair p(make32(6, 2, kUntouched), make_mono({"1010", "0110"}));
    ASSERT_TRUE(BitBlt(p.hdcDst, -1, 0, 8, 3, p.hdcSrc, -2, 0, SRCCOPY));
    // Destination x maps to source x - 1: only x = 1..4 have a source.
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{kUntouched, kWhite, 0, kWhite, 0, kUntouched,  //
                                                     kUntouched, 0, kWhite, kWhite, 0, kUntouched}));
}

TEST(Blit, OperationWithoutSourceIsClippedToTheDestinationOnly)
{
    for_each_width([] {
        // 21 wide, so the vector loop and its tail both run on the clipped row.
        Pair p(make32(21, 2, 0x000000FFu), nullptr);
        // The rectangle starts one row above the bitmap, so only row 0 of its two rows is hit,
        // from column 2 to the right edge. The source point (100, 100) must not matter, and
        // 0x000000FF inverts to 0xFFFFFF00.
        ASSERT_TRUE(BitBlt(p.hdcDst, 2, -1, 30, 2, nullptr, 100, 100, DSTINVERT));
        Pixels want(42, 0xFFu);
        for (int x = 2; x < 21; ++x)
            want[static_cast<std::size_t>(x)] = 0xFFFFFF00u;
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
    });
}

TEST(Blit, NullSourceFailsOnlyForOperationsThatReadOne)
{
    struct Case {
        const char* name;
        DWORD rop;
        BOOL ok;
        // The destination's colour after the call. For calls that fail it is the starting colour,
        // so a failure must not have drawn anything.
        std::uint32_t after;
    };
    for (const Case& c : {Case{"SRCCOPY", SRCCOPY, FALSE, 0x00123456u}, Case{"SRCAND", SRCAND, FALSE, 0x00123456u},
                          Case{"SRCERASE", SRCERASE, FALSE, 0x00123456u}, Case{"BLACKNESS", BLACKNESS, TRUE, 0u},
                          Case{"WHITENESS", WHITENESS, TRUE, kWhite}, Case{"DSTINVERT", DSTINVERT, TRUE, 0xFFEDCBA9u},
                          Case{"PATCOPY", 0x00F00021u, TRUE, kWhite}}) {
        // No brush is selected, so PATCOPY paints with the white brush a new DC starts with.
        Pair p(make32(2, 2, 0x00123456u), nullptr);
        EXPECT_EQ(BitBlt(p.hdcDst, 0, 0, 2, 2, nullptr, 0, 0, c.rop), c.ok) << c.name;
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(4, c.after)) << c.name;
    }
}

// ---------------------------------------------------------------- a DC onto itself

struct ShiftCase {
    const char* name;
    // How far the block moves. It has a border of one pixel around it, so shifts stay within -1 to
    // 1 for the whole block to remain inside the bitmap.
    int dx, dy;
};

class SelfBlit : public testing::TestWithParam<ShiftCase> {};

TEST_P(SelfBlit, ReadsEverySourcePixelBeforeItIsOverwritten)
{
    const ShiftCase& c = GetParam();
    constexpr int w = 11, h = 5;
    Pixels px;
    // The 55 pixels all differ, from 0x00010101 to 0x00373737, so a pixel taken from the wrong
    // place is visible.
    for (int i = 0; i < w * h; ++i)
        px.push_back(0x00010101u * static_cast<std::uint32_t>(i + 1));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP hbm = make32(w, h, px);
    SelectObject(dc, hbm);
    // Copy the 9x3 block at (1, 1) to (1 + dx, 1 + dy).
    ASSERT_TRUE(BitBlt(dc, 1 + c.dx, 1 + c.dy, 9, 3, dc, 1, 1, SRCCOPY));
    // The expectation reads from px, which stays untouched, and so behaves as if the block had
    // first been copied aside. For the shift to the right, an in-place loop from left to right
    // would instead spread the block's first column over the whole row.
    Pixels want = px;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            want[static_cast<std::size_t>((1 + c.dy + y) * w + 1 + c.dx + x)] =
                px[static_cast<std::size_t>((1 + y) * w + 1 + x)];
    SelectObject(dc, diag::default_bitmap());
    EXPECT_EQ(diag::bitmap_pixels(hbm), want);
    DeleteDC(dc);
    DeleteObject(hbm);
}

INSTANTIATE_TEST_SUITE_P(Shifts, SelfBlit,
                         testing::Values(ShiftCase{"Right", 1, 0}, ShiftCase{"Left", -1, 0}, ShiftCase{"Down", 0, 1},
                                         ShiftCase{"Up", 0, -1}, ShiftCase{"DownRight", 1, 1},
                                         ShiftCase{"UpLeft", -1, -1}, ShiftCase{"InPlace", 0, 0}),
                         [](const testing::TestParamInfo<ShiftCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- random blits against a model

// What a blit must leave in the destination, pixel by pixel, from the rules
// alone: the rectangle, clipped to the destination and (when the operation
// reads one) to the source; the source converted to the destination's
// format; the pattern from the destination DC's brush; and the operation's
// truth table applied bit by bit.
struct ModelSide {
    int w, h;
    // Selects how px is read: 0 or 1 for mono, whole 32-bit pixels otherwise.
    bool mono;
    Pixels px;  // as diag::bitmap_pixels gives them
    // As a destination, the side uses these colours to expand a mono source, and its background to
    // match the brush when it is mono. As a colour source for a mono destination, only its
    // background counts.
    COLORREF text, bk;
};

// Reads from dst and src and writes to a separate result, so passing one side as both gives the
// right answer for overlapping blits. For an operation that reads no source, src is ignored and
// the callers simply pass the destination again.
Pixels model_blit(const ModelSide& dst, const ModelSide& src, COLORREF brush, int x, int y, int cx, int cy, int x1,
                  int y1, std::uint8_t index)
{
    // Compares the truth-table entries for source 1, shifted down by two, with those for source 0;
    // if they agree the source does not matter. For 0xF0 both sides are 0x30, so no source is
    // needed. For 0xCC they are 0x33 and 0x00, so one is.
    const bool with_source = ((index >> 2) & 0x33) != (index & 0x33);
    // Mono values are widened to all ones or all zeros for the bitwise reference, so the result is
    // cut back to one bit at the end.
    const std::uint32_t keep = dst.mono ? 1u : kWhite;
    // A mono destination has no brush colours: the pattern is 1 where the brush equals the DC's
    // background and 0 otherwise. The mask leaves the COLORREF's top byte out of the comparison.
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
                // A destination pixel without a source pixel keeps its value. This applies only to
                // operations that read the source; others go on to the edge of the destination.
                if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h)
                    continue;
                const std::uint32_t raw = src.px[static_cast<std::size_t>(sy * src.w + sx)];
                // Like formats pass the value through. Colour to mono asks whether the pixel is
                // the source's background, ignoring the top byte. Mono to colour picks the
                // destination's background for 1 and its text colour for 0.
                if (dst.mono == src.mono)
                    sv = src.mono ? (raw ? kWhite : 0u) : raw;
                else if (dst.mono)
                    sv = ((raw ^ vl::pixel_from_colorref(src.bk)) & 0xFFFFFF) == 0 ? kWhite : 0u;
                else
                    sv = vl::pixel_from_colorref(raw ? dst.bk : dst.text);
            }
            // out began as a copy of dst.px and each pixel is visited once, so d still holds the
            // original destination value when it is read.
            std::uint32_t& d = out[static_cast<std::size_t>(Y * dst.w + X)];
            const std::uint32_t dv = dst.mono ? (d ? kWhite : 0u) : d;
            d = reference_rop(index, p, sv, dv) & keep;
        }
    return out;
}

TEST(Blit, RandomBlitsMatchTheModel)
{
    // The fixed seed makes a failing case come up again at the same step on the next run with the
    // same library.
    std::mt19937 rng(20261218);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xC0, 0xC0, 0xC0)};
    // Paired by position with brush_colours below; reordering one without the other would make the
    // model paint another colour than the DC does.
    const int brushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
    const COLORREF brush_colours[] = {RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                      RGB(0x40, 0x40, 0x40), RGB(0, 0, 0)};
    const auto side = [&](bool mono) {
        // Members in braces are evaluated from left to right, so the draws from the generator come
        // in a fixed order.
        ModelSide m{pick(1, 70), pick(1, 5), mono, {}, colours[pick(0, 3)], colours[pick(0, 3)]};
        for (int i = 0; i < m.w * m.h; ++i) {
            // Mostly the DCs' own colours, so the mono conversions have matches to find.
            const int k = pick(0, 5);
            // Four of the six values of k take a colour from the table; the other two take a
            // random word, whose top byte may be set as well. For mono the low bit of k gives 0
            // and 1 equally often.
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
        // The generator lives outside the width loop, so the second width gets a different set of
        // 3000 cases and does not repeat the first.
        for (int n = 0; n < 3000; ++n) {
            const ModelSide d = side(pick(0, 3) == 0);
            const bool self = pick(0, 7) == 0;
            // For a blit onto itself the source is the same side, colours included, because there
            // is just one DC to hold them.
            const ModelSide s = self ? d : side(pick(0, 1) == 0);
            const int b = pick(0, 4);
            const auto index = static_cast<std::uint8_t>(pick(0, 255));
            // The ranges reach beyond each edge, and sizes may be zero or negative, so empty and
            // fully clipped blits occur among the ordinary ones.
            const int x = pick(-8, d.w + 2), y = pick(-3, d.h + 1), cx = pick(-2, 80), cy = pick(-1, 7);
            const int x1 = pick(-8, s.w + 2), y1 = pick(-3, s.h + 1);

            // Bitmaps are built from the model's pixels, so both start out equal. When a DC is its
            // own source the Pair gets no source bitmap and its source DC goes unused.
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

// A frame composed over one colour, as the program composes each of its
// own, read back through a blit into a window and pixel by pixel: the blits
// that cover a band of one colour are worked out from their sources alone.
struct ComposeStep {
    // Both kinds of blit read their source from point (3, 1). A fill ignores rop.
    char kind;  // 'F' fill with `brush`, 'C' blit from the colour source, 'M' from the mono one
    int brush;
    std::uint8_t rop;
    RECT rc;  // empty: the whole bitmap
};

struct ComposeCase {
    const char* name;
    std::vector<ComposeStep> steps;
    // An operation index like rop. A value other than 0xCC mixes the frame with the white the
    // window starts with.
    std::uint8_t read_rop;  // how the window takes the frame
};

class ComposedFrame : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedFrame, ReadsBackAsDrawnAtOnce)
{
    for_each_width([] {
        const ComposeCase& c = GetParam();
        const int kW = 700, kH = 40;  // several bands
        const COLORREF brush_colours[] = {RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                          RGB(0x40, 0x40, 0x40), RGB(0, 0, 0)};
        std::mt19937 rng(7);
        ModelSide colour{kW, kH, false, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        ModelSide mono{kW, kH, true, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        for (int i = 0; i < kW * kH; ++i) {
            // Every fifth pixel is fully white and the others have a clear top byte, so both forms
            // of pixel pass through the operations.
            colour.px.push_back(i % 5 == 0 ? kWhite : static_cast<std::uint32_t>(rng()) & 0x00FFFFFFu);
            // Blocks of seven pixels, one in three set, that move from row to row. Seven does not
            // divide a byte's eight bits, so the blocks end at varying bit positions.
            mono.px.push_back((i / 7 + i / kW) % 3 == 0 ? 1u : 0u);
        }
        std::vector<std::string> rows;
        for (int y = 0; y < kH; ++y) {
            std::string row;
            for (int x = 0; x < kW; ++x)
                row += mono.px[static_cast<std::size_t>(y * kW + x)] ? '1' : '0';
            rows.push_back(row);
        }
        // Both members serve as sources here: the destination DC of this Pair holds the colour
        // bitmap and its source DC the mono one.
        Pair colourPair(make32(kW, kH, colour.px), make_mono(rows));
        const HDC hdcBack = CreateCompatibleDC(nullptr);
        const HBITMAP hbmBack = vl::create_bitmap(kW, kH, vl::PixelFormat::Xrgb32);
        SelectObject(hdcBack, hbmBack);
        // The model starts black because a new bitmap does. The NewBitmapIsBlack case draws
        // without a fill first and depends on it.
        ModelSide back{kW, kH, false, Pixels(static_cast<std::size_t>(kW * kH), 0u), RGB(0, 0, 0),
                       RGB(255, 255, 255)};
        for (const ComposeStep& st : c.steps) {
            const RECT rc = st.rc.right > st.rc.left ? st.rc : RECT{0, 0, kW, kH};
            // For the blits that use a pattern. FillRect takes its brush as an argument and does
            // not look at this one.
            SelectObject(hdcBack, GetStockObject(brushes_by_index(st.brush)));
            if (st.kind == 'F') {
                FillRect(hdcBack, &rc, static_cast<HBRUSH>(GetStockObject(brushes_by_index(st.brush))));
                // A fill is modelled as the pattern-only operation over the same rectangle, which
                // spares the model a second code path.
                back.px = model_blit(back, back, brush_colours[st.brush], rc.left, rc.top, rc.right - rc.left,
                                     rc.bottom - rc.top, 0, 0, 0xF0 /* P */);
                continue;
            }
            const HDC hdcSrc = st.kind == 'C' ? colourPair.hdcDst : colourPair.hdcSrc;
            // Reading from (3, 1) leaves columns 697 to 699 and row 39 of a full-size blit without
            // a source, so the colour from before must survive there.
            ASSERT_TRUE(BitBlt(hdcBack, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hdcSrc, 3, 1,
                               rop_code(st.rop)));
            back.px = model_blit(back, st.kind == 'C' ? colour : mono, brush_colours[st.brush], rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, 3, 1, st.rop);
        }
        // Narrower than the bitmap by 20 pixels, so the final blit is clipped on the right as
        // well.
        const HWND hwnd = vl::headless::create_test_window(kW - 20, kH);
        ModelSide window{kW - 20, kH, false, Pixels(static_cast<std::size_t>((kW - 20) * kH), kWhite), RGB(0, 0, 0),
                         RGB(255, 255, 255)};
        // Window row y shows bitmap row y - 2 and column x shows column x + 5. Rows 0 and 1 lie
        // above the rectangle and must stay white.
        ASSERT_TRUE(BitBlt(GetDC(hwnd), 0, 2, kW, kH, hdcBack, 5, 0, rop_code(c.read_rop)));
        window.px = model_blit(window, back, RGB(255, 255, 255), 0, 2, kW, kH, 5, 0, c.read_rop);
        const auto px = vl::headless::window_pixels(hwnd);
        Pixels shown;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW - 20; ++x)
                shown.push_back(px->at(x, y));
        // The window is compared first and the bitmap afterwards, so the bitmap read also shows
        // that presenting the frame did not disturb it.
        EXPECT_EQ(shown, window.px) << "the window";
        EXPECT_EQ(diag::bitmap_pixels(hbmBack), back.px) << "the bitmap";
        DeleteDC(hdcBack);
        DeleteObject(hbmBack);
        DestroyWindow(hwnd);
    });
}

constexpr RECT kStrip{0, 0, 320, 40};
constexpr RECT kTop{0, 0, 700, 15};

// In TickOverWhite the first blit leaves the backdrop B on white. The mask step S & ~D gives ~B
// where the mask is 1 and 0 where it is 0. The strip step S & ~D then gives S & B for the former
// and plain S for the latter. Below kTop the canvas is still white, so the mask step gives 0
// everywhere and the strip shows unchanged.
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
// whatever the order, every read sees what drawing at once would have left.
// The bitmaps are wide enough for a read to be worked out in several bands.
TEST(Blit, DrawingThatWaitsReadsBackAsDrawingAtOnce)
{
    std::mt19937 rng(20261219);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56), RGB(0xC0, 0xC0, 0xC0)};
    const int brushes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
    const COLORREF brush_colours[] = {RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                      RGB(0x40, 0x40, 0x40), RGB(0, 0, 0)};
    // The program's operations and the fill come up most, so that runs of
    // them over one colour (the shortcut reads take) are common.
    const std::uint8_t common[] = {0x88 /* S & D */, 0x44 /* S & ~D */, 0xCC /* S */, 0xEE /* S | D */,
                                   0x66 /* S ^ D */, 0x00, 0xFF, 0xF0 /* P */};
    const int kW = 900, kH = 24;  // 900 x 24 pixels: three bands
    const HWND hwnd = vl::headless::create_test_window(kW, kH);
    const HDC hdcWindow = GetDC(hwnd);

    // One memory DC with its bitmap and the model of what that bitmap should hold. Each draw on
    // the DC must be matched by an update of m, or later steps compare against a stale picture.
    struct Slot {
        HDC hdc = nullptr;
        HBITMAP hbm = nullptr;
        ModelSide m;
    };
    std::vector<Slot> slots(4);
    const auto remake = [&](Slot& sl, bool mono) {
        if (sl.hdc == nullptr)
            sl.hdc = CreateCompatibleDC(nullptr);
        // The old bitmap must leave the DC before it can be deleted. Other bitmaps may have been
        // drawn from it by then, and their later comparisons show whether they kept what they had
        // taken.
        SelectObject(sl.hdc, vl::default_bitmap());
        if (sl.hbm != nullptr) {
            // This ASSERT leaves the lambda only, so the test itself would carry on with the slot
            // not rebuilt.
            ASSERT_TRUE(DeleteObject(sl.hbm));
        }
        // Mostly one size, so that blits of whole bitmaps cover one another.
        const bool odd = pick(0, 2) == 0;
        // Two bitmaps in three have the full size; each dimension of the others is drawn at
        // random.
        sl.m = ModelSide{odd ? pick(1, kW) : kW, odd ? pick(1, kH) : kH, mono, {}, RGB(0, 0, 0), RGB(255, 255, 255)};
        sl.m.px.assign(static_cast<std::size_t>(sl.m.w * sl.m.h), 0u);  // new bitmaps are black
        sl.hbm = vl::create_bitmap(sl.m.w, sl.m.h, mono ? vl::PixelFormat::Mono1 : vl::PixelFormat::Xrgb32);
        SelectObject(sl.hdc, sl.hbm);
        // The DC outlives its bitmap and still has the colours of its last blit, so they are set
        // back to those in the new model.
        SetTextColor(sl.hdc, sl.m.text);
        SetBkColor(sl.hdc, sl.m.bk);
    };
    // The last slot is the mono one and stays so when it is remade. The first three are colour,
    // which the window blits below rely on.
    for (std::size_t i = 0; i < slots.size(); ++i)
        remake(slots[i], i == 3);
    ModelSide window{kW, kH, false, Pixels(static_cast<std::size_t>(kW * kH), kWhite), RGB(0, 0, 0),
                     RGB(255, 255, 255)};
    const auto window_now = [&] {
        const auto px = vl::headless::window_pixels(hwnd);
        Pixels out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                out.push_back(px->at(x, y));
        return out;
    };

    for_each_width([&] {
        // The slots, the window and the generator carry on from the first width to the second, so
        // the second pass starts from whatever the first one left.
        for (int n = 0; n < 1500; ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            Slot& d = slots[static_cast<std::size_t>(pick(0, 3))];
            // Of twelve equally likely values three fill, four blit between slots, three blit to
            // the window, one reads a pixel and one replaces a bitmap.
            const int action = pick(0, 11);
            if (action <= 2) {
                // A fill, mostly of the whole bitmap and white or black.
                const int b = pick(0, 2) != 0 ? 4 * pick(0, 1) : pick(0, 4);
                RECT rc{0, 0, d.m.w, d.m.h};
                // The corners are drawn independently, so the rectangle may be empty or inverted.
                // The model then gets a width or height of zero or less and paints nothing, as
                // FillRect must.
                if (action == 2)
                    rc = RECT{pick(-2, d.m.w), pick(-2, d.m.h), pick(0, d.m.w + 2), pick(0, d.m.h + 2)};
                FillRect(d.hdc, &rc, static_cast<HBRUSH>(GetStockObject(brushes[b])));
                SelectObject(d.hdc, GetStockObject(brushes[b]));
                d.m.px = model_blit(d.m, d.m, brush_colours[b], rc.left, rc.top, rc.right - rc.left,
                                    rc.bottom - rc.top, 0, 0, 0xF0 /* P */);
            } else if (action <= 6) {
                // A blit between bitmaps, or within one.
                Slot& s = slots[static_cast<std::size_t>(pick(0, 3))];
                const int b = pick(0, 4);
                // One blit in four uses any of the 256 indices; the others take one from the short
                // list.
                const auto index = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : common[pick(0, 7)]);
                // Kept in the model as well as in the DC, because a later blit that reads this
                // slot as its source may need its background colour.
                d.m.text = colours[pick(0, 3)];
                d.m.bk = colours[pick(0, 3)];
                SetTextColor(d.hdc, d.m.text);
                SetBkColor(d.hdc, d.m.bk);
                SelectObject(d.hdc, GetStockObject(brushes[b]));
                // Half of the blits cover the destination from corner to corner and so can replace
                // what was drawn before. The source slot may still be smaller, and then the
                // uncovered part keeps its old pixels.
                const bool whole = pick(0, 1) == 0;
                const int x = whole ? 0 : pick(-8, d.m.w), y = whole ? 0 : pick(-3, d.m.h);
                const int cx = whole ? d.m.w : pick(0, d.m.w + 8), cy = whole ? d.m.h : pick(0, d.m.h + 3);
                const int x1 = whole ? 0 : pick(-8, s.m.w), y1 = whole ? 0 : pick(-3, s.m.h);
                ASSERT_TRUE(BitBlt(d.hdc, x, y, cx, cy, s.hdc, x1, y1, rop_code(index)));
                d.m.px = model_blit(d.m, s.m, brush_colours[b], x, y, cx, cy, x1, y1, index);
            } else if (action <= 9) {
                // A blit into the window, which works the source out on the way.
                Slot& s = slots[static_cast<std::size_t>(pick(0, 2))];
                // Half of these are plain copies. The short list includes 0xF0, for which the
                // model is given white, the brush a DC starts with.
                const auto index = static_cast<std::uint8_t>(pick(0, 1) == 0 ? 0xCC : common[pick(0, 7)]);
                const int x = pick(-8, 40), y = pick(-3, 6), x1 = pick(-8, 40), y1 = pick(-3, 6);
                ASSERT_TRUE(BitBlt(hdcWindow, x, y, kW, kH, s.hdc, x1, y1, rop_code(index)));
                window.px = model_blit(window, s.m, RGB(255, 255, 255), x, y, kW, kH, x1, y1, index);
                // The whole window is checked after each such blit, so a failure names the step
                // that caused it.
                ASSERT_EQ(window_now(), window.px);
            } else if (action == 10) {
                // Reads a single pixel in the middle of the sequence, so pending drawing on this
                // slot has to be reflected at an arbitrary moment and not just at the end.
                const int x = pick(0, d.m.w - 1), y = pick(0, d.m.h - 1);
                ASSERT_EQ(diag::bitmap_pixel(d.hbm, x, y), d.m.px[static_cast<std::size_t>(y * d.m.w + x)]);
            } else {
                // A new bitmap in place of one that others may have been drawn from.
                remake(d, &d == &slots[3]);
            }
        }
        // A last full comparison for each width, which catches wrong pixels that no step above
        // happened to read.
        for (const Slot& sl : slots)
            ASSERT_EQ(diag::bitmap_pixels(sl.hbm), sl.m.px);
    });
    // The DC goes first, so that its bitmap is no longer selected when it is deleted.
    for (Slot& sl : slots) {
        DeleteDC(sl.hdc);
        DeleteObject(sl.hbm);
    }
}

// ---------------------------------------------------------------- window DCs

TEST(Blit, WindowDcDrawsIntoTheClientAreaOnly)
{
    const HWND hwnd = vl::headless::create_test_window(5, 4);
    const HDC hdcWindow = GetDC(hwnd);
    Pixels s;
    for (int i = 0; i < 100; ++i)
        s.push_back(static_cast<std::uint32_t>(i));
    Pair p(make32(10, 10, s), nullptr);
    const HDC hdcBack = p.hdcDst;
    // Asks for far more than either side holds. The window's 5 x 4 client area is the tighter
    // limit, and pixel (3, 2) must be source pixel 2 * 10 + 3 = 23.
    ASSERT_TRUE(BitBlt(hdcWindow, 0, 0, 600, 1400, hdcBack, 0, 0, SRCCOPY));
    const auto win = vl::headless::window_pixels(hwnd);
    ASSERT_TRUE(win);
    ASSERT_EQ(win->width, 5);
    ASSERT_EQ(win->height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(win->at(x, y), static_cast<std::uint32_t>(y * 10 + x)) << x << "," << y;
}

TEST(Blit, WindowDcServesAsASource)
{
    const HWND hwnd = vl::headless::create_test_window(3, 2);  // white
    const HDC hdcWindow = GetDC(hwnd);
    Pair p(make32(4, 2, 0x00123456u), nullptr);
    // The window is three wide and the destination four. Columns 0 to 2 are ANDed with white and
    // column 3 has no source, so for different reasons nothing changes. A window read as black
    // would clear the first three.
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 4, 2, hdcWindow, 0, 0, SRCAND));
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{0x00123456u, 0x00123456u, 0x00123456u, 0x00123456u, 0x00123456u,
                                                     0x00123456u, 0x00123456u, 0x00123456u}));
    // Right and bottom are exclusive, so this covers just the pixels (1, 0) and (2, 0).
    const RECT rc{1, 0, 3, 1};
    EXPECT_NE(FillRect(hdcWindow, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    const auto win = vl::headless::window_pixels(hwnd);
    EXPECT_EQ(win->at(0, 0), kWhite);
    EXPECT_EQ(win->at(1, 0), 0u);
    EXPECT_EQ(win->at(2, 0), 0u);
    EXPECT_EQ(win->at(1, 1), kWhite);
}

TEST(Blit, ZeroSizedClientAreaTakesNothingAndSucceeds)
{
    const HWND hwnd = vl::headless::create_test_window(0, 0);
    const HDC hdcWindow = GetDC(hwnd);
    // A window without any client area still has a DC, and drawing to it counts as success with
    // nothing drawn.
    ASSERT_NE(hdcWindow, nullptr);
    Pair p(make32(4, 4, 0x00123456u), nullptr);
    EXPECT_TRUE(BitBlt(hdcWindow, 0, 0, 600, 1400, p.hdcDst, 0, 0, SRCCOPY));
    const RECT rc{0, 0, 10, 10};
    EXPECT_NE(FillRect(hdcWindow, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
}

// ---------------------------------------------------------------- FillRect

struct FillCase {
    const char* name;
    RECT rc;
};

class Fill : public testing::TestWithParam<FillCase> {};

// Colour bitmaps are filled grey (the vector loop; white goes through
// memset), mono ones white.
TEST_P(Fill, PaintsTheClippedHalfOpenRectangle)
{
    for_each_width([] {
        const FillCase& c = GetParam();
        constexpr int w = 21, h = 4;
        // The width of 21 is not a multiple of eight, so a mono row ends inside a byte and the
        // fill must handle partial bytes at both ends.
        for (const bool mono : {false, true}) {
            const std::string zeros(w, '0');
            const HBITMAP hbm = mono ? make_mono({zeros, zeros, zeros, zeros}) : make32(w, h, 0u);
            const HDC dc = CreateCompatibleDC(nullptr);
            SelectObject(dc, hbm);
            // The result is nonzero for empty, inverted and wholly clipped rectangles too;
            // painting nothing is not a failure.
            EXPECT_NE(FillRect(dc, &c.rc, static_cast<HBRUSH>(GetStockObject(mono ? WHITE_BRUSH : GRAY_BRUSH))), 0);
            SelectObject(dc, diag::default_bitmap());
            Pixels want;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // An inverted rectangle needs no case of its own: no x is both at least 4 and
                    // below 1. Comparing edges directly also avoids a width, which for the Extreme
                    // case would be 4294967295 and does not fit an int.
                    const bool in = x >= c.rc.left && x < c.rc.right && y >= c.rc.top && y < c.rc.bottom;
                    want.push_back(in ? (mono ? 1u : 0x00808080u) : 0u);
                }
            EXPECT_EQ(diag::bitmap_pixels(hbm), want) << (mono ? "mono" : "colour");
            DeleteDC(dc);
            DeleteObject(hbm);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Fill,
                         testing::Values(FillCase{"Inside", {1, 1, 19, 2}}, FillCase{"Whole", {0, 0, 21, 4}},
                                         FillCase{"OnePixel", {20, 3, 21, 4}}, FillCase{"Overhanging", {-3, -2, 29, 9}},
                                         FillCase{"LeftOff", {-5, 0, 0, 4}}, FillCase{"BelowOff", {0, 4, 21, 8}},
                                         FillCase{"Empty", {2, 2, 2, 4}}, FillCase{"Inverted", {4, 3, 1, 1}},
                                         FillCase{"Extreme", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}),
                         [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

TEST(Blit, FillRectWithTheNullBrushPaintsNothing)
{
    Pair p(make32(2, 2, 0x00123456u), nullptr);
    const RECT rc{0, 0, 2, 2};
    // Unlike a BitBlt that needs a pattern, a fill with the null brush succeeds and leaves the
    // pixels alone.
    EXPECT_NE(FillRect(p.hdcDst, &rc, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    // A missing rectangle is an error, reported as 0, and must not be taken to mean the whole
    // bitmap.
    EXPECT_EQ(FillRect(p.hdcDst, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(4, 0x00123456u));
}

// ---------------------------------------------------------------- the frame's calls

// The calls one animation frame makes, in its order and with its sizes:
// backdrop ANDed in, mask and strip combined, present to the window, clear.
TEST(Blit, FrameCallsAllocateNothing)
{
    const HWND hwnd = vl::headless::create_test_window(304, 711);
    const HDC hdcWindow = GetDC(hwnd);
    const HDC hdcBack = CreateCompatibleDC(hdcWindow);
    const HDC hdcSource = CreateCompatibleDC(hdcWindow);
    const HBITMAP hbmBack = CreateCompatibleBitmap(hdcWindow, 304, 711);
    const HGDIOBJ hbmPrevBack = SelectObject(hdcBack, hbmBack);
    const HBITMAP hbmStrip = vl::create_bitmap(320, 1400, vl::PixelFormat::Xrgb32);
    const HBITMAP hbmMask = vl::create_bitmap(320, 1400, vl::PixelFormat::Mono1);
    const HBITMAP hbmBackdrop = vl::create_bitmap(600, 200, vl::PixelFormat::Xrgb32);
    const RECT rcClient{0, 0, 304, 711};
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Taken after the setup, so the comparison at the end covers the objects that the loop itself
    // creates or leaks.
    const diag::ObjectCounts before = diag::live_objects();

    // Reset before the gate opens, so what the setup allocated is not counted.
    g_allocations = 0;
    g_countAllocations = true;
    // Twenty ticks take both cycles, of 15 backdrop steps and 7 strip frames, past their
    // wrap-around. The largest backdrop offset is 280, and 280 + 304 = 584 stays within its 600
    // columns.
    for (int tick = 0; tick < 20; ++tick) {
        HGDIOBJ prev = SelectObject(hdcSource, hbmBackdrop);
        BitBlt(hdcBack, 0, 0, 304, 711, hdcSource, 20 * (tick % 15), 0, SRCAND);
        SelectObject(hdcSource, prev);
        // The mask has to come before the strip, since each pass computes S & ~D from what the
        // previous one left. The list of two handles needs no heap memory, so the loop adds
        // nothing to the count.
        for (HBITMAP hbm : {hbmMask, hbmStrip}) {
            prev = SelectObject(hdcSource, hbm);
            // The request is 1400 rows from any start, so later frames run off the end of the
            // source: at offset 1200 only 200 rows remain, and clipping ends the blit there.
            BitBlt(hdcBack, 0, 0, 320, 1400, hdcSource, 0, 200 * (tick % 7), SRCERASE);
            SelectObject(hdcSource, prev);
        }
        BitBlt(hdcWindow, 0, 0, 600, 1400, hdcBack, 0, 0, SRCCOPY);
        // Clearing to white prepares the next tick, whose first blit is an AND: white keeps every
        // backdrop bit, whereas leftovers of this frame would darken it.
        FillRect(hdcBack, &rcClient, white);
    }
    // Closed before the checks, because reporting a failure may itself allocate.
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(diag::live_objects(), before);

    // Puts the original bitmap back so that hbmBack is free to be deleted while its DC still
    // exists. The other three were taken out of hdcSource inside the loop.
    SelectObject(hdcBack, hbmPrevBack);
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(hbmBack), static_cast<HGDIOBJ>(hbmStrip), static_cast<HGDIOBJ>(hbmMask),
                      static_cast<HGDIOBJ>(hbmBackdrop)})
        EXPECT_TRUE(DeleteObject(h));
    DeleteDC(hdcBack);
    DeleteDC(hdcSource);
}

}  // namespace
