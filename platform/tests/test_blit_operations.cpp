// BitBlt's raster operations: every source/destination operation as a truth
// table, all 256 operations with a pattern against the bit-by-bit definition.
#include "blit_fixture.h"
#include "gdi/colorref.h"

namespace blit_test {
namespace {

// ---------------------------------------------------------------- the 16 source/destination operations

struct SdOp {
    const char* name;
    DWORD rop;
    // The same operation in plain C++ on whole pixels, so one call works out 32 bit positions at
    // once. It must stay purely bitwise, or the mono test, which feeds it single bits, would not
    // agree with the colour ones.
    std::uint32_t (*f)(std::uint32_t s, std::uint32_t d);
};

// Rows run in order of the index in bits 16 to 23, from 0x00 in steps of 0x11. Both hex digits of
// an index are equal because the pattern has no say in these operations. The index is the function
// applied to s = 0xCC and d = 0xAA: SRCAND gives 0xCC & 0xAA = 0x88.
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

std::string op_name(const testing::TestParamInfo<SdOp>& i)
{
    return i.param.name;
}

class SourceDestOp : public testing::TestWithParam<SdOp> {};

// 45 wide, so that every loop of a row runs: 16 and 8 pixels at a time for
// colour sources, 32 and 8 for mono ones, and a tail of five.
constexpr int kW = 45;
constexpr int kH = 4;
const std::uint32_t kValues[4] = {0x00000000u, kWhite, 0x00123456u, 0x00A5C3F0u};

std::uint32_t s_at(int x, int)
{
    // The source changes with each pixel and the destination with every fourth, so 16 neighbouring
    // pixels meet all 16 pairs of values. At x = 6, y = 0 the source is kValues[2] and the
    // destination kValues[1].
    return kValues[x % 4];
}
std::uint32_t d_at(int x, int y)
{
    // Adding y shifts the sequence by one value per row, so over the four rows a column pairs its
    // source with all four destination values.
    return kValues[(x / 4 + y) % 4];
}

TEST_P(SourceDestOp, ColourOntoColour)
{
    for_each_implementation([] {
        const SdOp& op = GetParam();
        Pixels s, d;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                s.push_back(s_at(x, y));
                d.push_back(d_at(x, y));
            }
        Pair p(make32(kW, kH, d), make32(kW, kH, s));
        ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, kH, p.hdcSrc, 0, 0, op.rop));
        Pixels want;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                want.push_back(op.f(s_at(x, y), d_at(x, y)));
        // Compared in 32 bits, top byte included: NOTSRCCOPY of 0x00000000 has to read back as
        // 0xFFFFFFFF.
        EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
    });
}

TEST_P(SourceDestOp, ResultIsTheIndexWhenSourceAndDestAreTheTruthTableInputs)
{
    const SdOp& op = GetParam();
    // Each destination byte is 10101010 and each source byte 11001100, so the eight bits of a byte
    // hold the four input pairs twice. The result byte therefore spells out the operation's index,
    // for SRCPAINT 0xCC | 0xAA = 0xEE.
    Pair p(make32(kW, 1, 0xAAAAAAAAu), make32(kW, 1, 0xCCCCCCCCu));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, 1, p.hdcSrc, 0, 0, op.rop));
    const std::uint32_t index = (op.rop >> 16) & 0xFF;
    // The multiplication copies the index into all four bytes, 0xEE becoming 0xEEEEEEEE.
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(kW, index * 0x01010101u));
}

// A mono source takes the destination DC's text colour for 0 bits and its
// background colour for 1 bits; the source DC's colours play no part.
TEST_P(SourceDestOp, MonoOntoColour)
{
    for_each_implementation([] {
        const SdOp& op = GetParam();
        const std::string bits = "110100101110001011010011101000110110010111001";
        struct Colours {
            COLORREF text, bk;
        };
        // The second pair has unequal red, green and blue parts, so a mix-up of channel order
        // between COLORREF and pixel would show, which black and white cannot reveal.
        for (const Colours c : {Colours{RGB(0, 0, 0), RGB(255, 255, 255)}, Colours{RGB(1, 2, 3), RGB(200, 100, 50)}}) {
            Pixels d;
            for (int x = 0; x < kW; ++x)
                d.push_back(d_at(x, 0));
            Pair p(make32(kW, 1, d), make_mono({bits}));
            SetTextColor(p.hdcDst, c.text);
            SetBkColor(p.hdcDst, c.bk);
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
    // Repeating 0011 over 0101 puts the four input pairs into every run of four pixels.
    const std::string s = "001100110011001100110011001100110011001100110";
    const std::string d = "010101010101010101010101010101010101010101010";
    Pair p(make_mono({d}), make_mono({s}));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, kW, 1, p.hdcSrc, 0, 0, op.rop));
    // Inverting operations set the upper 31 bits as well: ~(0 | 0) is 0xFFFFFFFF, and & 1u brings
    // it back to the 1 that a mono pixel reads as.
    Pixels want;
    for (int x = 0; x < kW; ++x)
        want.push_back(op.f(s[static_cast<std::size_t>(x)] == '1', d[static_cast<std::size_t>(x)] == '1') & 1u);
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), want);
}

INSTANTIATE_TEST_SUITE_P(All16, SourceDestOp, testing::ValuesIn(kSdOps), op_name);

// ---------------------------------------------------------------- all 256 operations, with a pattern

struct BrushCase {
    const char* name;
    int stock;
    // The brush's colour as a pixel. It must match stock, because BitBlt draws with the brush
    // while the expected value is worked out from this field.
    std::uint32_t pattern;
};

class EveryRop : public testing::TestWithParam<BrushCase> {};

TEST_P(EveryRop, MatchesTheBitByBitDefinition)
{
    for_each_implementation([] {
        const BrushCase& b = GetParam();
        const Pixels s = {0x00000000u, kWhite,      0x00CCCCCCu, 0x0012F0A5u, 0x00FF00FFu,
                          0x00808080u, 0x00010203u, 0x00C0C0C0u, 0x00404040u, 0x00FFFF00u};
        const Pixels d = {kWhite,      0x00000000u, 0x00AAAAAAu, 0x005A5A5Au, 0x00123456u,
                          0x00C0C0C0u, 0x00FEDCBAu, 0x00808080u, 0x00404041u, 0x0000FFFFu};
        const int n = static_cast<int>(s.size());
        // An int, since an eight-bit counter would wrap from 255 to 0 and never end the loop.
        for (int index = 0; index < 256; ++index) {
            // New bitmaps each round: BitBlt overwrites the destination, and the next index needs
            // the original values.
            Pair p(make32(n, 1, d), make32(n, 1, s));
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
    // 0xF0 uses no source, so the null source DC is allowed and it is the brush that makes the
    // call fail.
    EXPECT_FALSE(BitBlt(p.hdcDst, 0, 0, 3, 1, nullptr, 0, 0, 0x00F00021u));  /* 0xF0: P */
    EXPECT_FALSE(BitBlt(p.hdcDst, 0, 0, 3, 1, p.hdcSrc, 0, 0, 0x00C000CAu)); /* 0xC0: P & S */
    // Checked before the SRCCOPY below, which does change the destination.
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), Pixels(3, 0x00123456u));
    EXPECT_TRUE(BitBlt(p.hdcDst, 0, 0, 3, 1, p.hdcSrc, 0, 0, SRCCOPY));  // no pattern: fine
}

TEST(Blit, PatternOntoMonoUsesWhetherTheBrushIsTheBackgroundColour)
{
    Pair p(make_mono({"0000", "1111"}), nullptr);
    // White is a new DC's default background colour, so the brush counts as 1 and the left two
    // columns become 1 in both rows.
    SelectObject(p.hdcDst, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(BitBlt(p.hdcDst, 0, 0, 2, 2, nullptr, 0, 0, 0x00F00021u)); /* 0xF0: P */
    SelectObject(p.hdcDst, GetStockObject(BLACK_BRUSH));
    // Black differs from the background and counts as 0; 0 ^ D is D, so the right two columns keep
    // 0, 0 above and 1, 1 below.
    ASSERT_TRUE(BitBlt(p.hdcDst, 2, 0, 2, 2, nullptr, 0, 0, 0x005A0049u)); /* 0x5A: P ^ D */
    EXPECT_EQ(diag::bitmap_pixels(p.hbmDst), (Pixels{1, 1, 0, 0, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace blit_test
