// The SDL back end's message box: its lettering and its layout, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "box_font.h"
#include "box_view.h"

namespace vl::sdl {
namespace {

// Copies the raw array into a vector, which compares by content and can be kept in a set.
std::vector<std::uint8_t> rows_of(const Glyph& g)
{
    return std::vector<std::uint8_t>(std::begin(g.rows), std::end(g.rows));
}

TEST(BoxFont, EveryPrintableCharacterHasItsOwnInkWithinTheCell)
{
    std::set<std::vector<std::uint8_t>> seen;
    // The space is left out because it has no ink; it is checked after the loop. Stopping at '~',
    // 126, keeps c from overflowing a signed char.
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        const Glyph& g = glyph_for(c);
        bool ink = false;
        for (std::uint8_t row : g.rows) {
            EXPECT_EQ(row >> kGlyphColumns, 0) << "ink outside the cell";
            ink = ink || row != 0;
        }
        EXPECT_TRUE(ink);
        // insert reports false in second when the same rows are already in the set.
        EXPECT_TRUE(seen.insert(rows_of(g)).second) << "looks like another character";
    }
    EXPECT_EQ(rows_of(glyph_for(' ')), std::vector<std::uint8_t>(kGlyphRows, 0));
}

TEST(BoxFont, OnlyDescendersReachBelowTheBaseline)
{
    const std::string descenders = ",;gjpqy_";
    for (char c = '!'; c <= '~'; ++c) {
        const Glyph& g = glyph_for(c);
        // Rows 7 and 8 lie below the baseline. The comparison works both ways: a listed character
        // must have ink there and an unlisted one must not.
        const bool below = g.rows[7] != 0 || g.rows[8] != 0;
        EXPECT_EQ(below, descenders.find(c) != std::string::npos) << c;
    }
}

TEST(BoxFont, CharactersOutsidePrintableAsciiShowAHollowBox)
{
    const Glyph& missing = glyph_for('\x01');
    EXPECT_EQ(rows_of(glyph_for('\x7f')), rows_of(missing));
    // Where char is signed this value is negative, so the lookup must not use it directly as an
    // index.
    EXPECT_EQ(rows_of(glyph_for('\xe9')), rows_of(missing));
    EXPECT_NE(rows_of(missing), rows_of(glyph_for(' ')));
}

TEST(BoxLayout, TextIsBrokenAtNewlinesAndWrappedAtBlanksToFitTheWidth)
{
    struct Case {
        const char* text;
        int max_width;
        std::vector<std::string> lines;
    };
    // At 180 pixels, adding "three" to "one two" would take 13 characters, so the line breaks
    // there. A word of 17 letters with no blank is cut after 11, and empty text still yields one
    // empty line.
    const Case cases[] = {
        {"Can't find the tile bitmap!", 800, {"Can't find the tile bitmap!"}},
        {"first\nsecond", 800, {"first", "second"}},
        {"windows\r\nline ends", 800, {"windows", "line ends"}},
        {"", 800, {""}},
        // 180 pixels hold 11 letters of 12 pixels within the margins.
        {"one two three four", 180, {"one two", "three four"}},
        {"abcdefghijklmnopq", 180, {"abcdefghijk", "lmnopq"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BoxLayout l = lay_out_box(c.text, c.max_width);
        EXPECT_EQ(l.lines, c.lines);
        EXPECT_LE(l.width, std::max(c.max_width, 180));
    }
}

TEST(BoxLayout, ButtonSitsInsideTheBoxBelowTheText)
{
    for (const char* text : {"OK?", "Can't find the tile bitmap2!", "a\nb\nc\nd"}) {
        SCOPED_TRACE(text);
        const BoxLayout l = lay_out_box(text, 800);
        EXPECT_GE(l.button.x, 0);
        EXPECT_LE(l.button.right(), l.width);
        EXPECT_LE(l.button.bottom(), l.height);
        // A line takes up kGlyphRows + 2 rows, doubled. This figure has to be kept in step with
        // the spacing lay_out_box uses.
        const int text_bottom = l.text_y + static_cast<int>(l.lines.size()) * (kGlyphRows + 2) * 2;
        EXPECT_GT(l.button.y, text_bottom);
    }
}

TEST(BoxView, PaintShowsTheTextAndTheButtonPressedOrNot)
{
    const BoxLayout l = lay_out_box("Error text", 800);
    std::vector<std::uint32_t> up, down;
    paint_box(l, false, up);
    paint_box(l, true, down);
    // One value per pixel, row after row; the size is checked first because the loops below index
    // by y * width + x.
    ASSERT_EQ(up.size(), static_cast<std::size_t>(l.width) * l.height);
    // Ink in the text's rows, and none there once the text is gone.
    auto ink_above_button = [&](const std::vector<std::uint32_t>& px) {
        int n = 0;
        // Stops 12 rows short of the button, so that black pixels drawn just above it are not
        // counted as text.
        for (int y = 0; y < l.button.y - 12; ++y)
            for (int x = 0; x < l.width; ++x)
                n += px[static_cast<std::size_t>(y) * l.width + x] == 0x000000;
        return n;
    };
    EXPECT_GT(ink_above_button(up), 50);
    std::vector<std::uint32_t> empty;
    paint_box(lay_out_box("", 800), false, empty);
    EXPECT_EQ(ink_above_button(empty), 0);
    // Pressing changes the button's face and nothing outside the button.
    int changed_inside = 0, changed_outside = 0;
    for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * l.width + x;
            if (up[i] != down[i])
                (l.button.contains(x, y) ? changed_inside : changed_outside) += 1;
        }
    }
    EXPECT_GT(changed_inside, 0);
    EXPECT_EQ(changed_outside, 0);
}

}  // namespace
}  // namespace vl::sdl
