/*
 * Turns a message into a box in two steps. lay_out_box() breaks the text into lines and works out
 * the box's size and where text and button go; paint_box() then draws from that layout alone, so
 * showing the button pressed needs no new layout. Every letter takes the same advance, so widths
 * follow from letter counts. The drawing helpers do not clip: the rectangles they get have to lie
 * inside the box.
 */
#include "box_view.h"

#include <algorithm>

#include "box_font.h"

namespace vl::sdl {
namespace {

// The font is drawn at twice its size: 10 x 18 pixel letters, about what a
// desktop's dialog text measures.
constexpr int kScale = 2;
constexpr int kAdvance = (kGlyphColumns + 1) * kScale;
constexpr int kLineHeight = (kGlyphRows + 2) * kScale;
constexpr int kMargin = 24;
constexpr int kStripHeight = 48;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kMinWidth = 180;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kInk = 0x000000;
constexpr std::uint32_t kStrip = 0xF0F0F0;
constexpr std::uint32_t kFace = 0xE1E1E1;
constexpr std::uint32_t kFacePressed = 0xCCE4F7;
constexpr std::uint32_t kDefaultBorder = 0x0078D7;

int text_width(std::string_view s)
{
    // The gap after the last letter is not counted: "OK" is 2 * 12 - 2 = 22 pixels. Without the
    // empty case an empty line would measure -2.
    return s.empty() ? 0 : static_cast<int>(s.size()) * kAdvance - kScale;
}

// Breaks at newlines, then wraps at spaces (or mid-word for a word too long).
std::vector<std::string> wrap(std::string_view text, std::size_t columns)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view para =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!para.empty() && para.back() == '\r')
            para.remove_suffix(1);
        // Runs at least once, so a blank line in the text still gives an empty line in the box.
        do {
            if (para.size() <= columns) {
                lines.emplace_back(para);
                break;
            }
            // A space at index `columns` itself counts, so a word that just fits stays whole:
            // "hello world" at 5 columns is cut at 5 and goes on at 6.
            std::size_t cut = para.rfind(' ', columns);
            std::size_t next = cut + 1;
            // With no space, or only a leading one, the word is cut at the full width. This needs
            // `columns` to be at least 1, or the loop would never advance.
            if (cut == std::string_view::npos || cut == 0)
                cut = next = columns;
            lines.emplace_back(para.substr(0, cut));
            para.remove_prefix(next);
        } while (!para.empty());
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void fill(std::vector<std::uint32_t>& px, int stride, Rect r, std::uint32_t colour)
{
    for (int y = r.y; y < r.bottom(); ++y)
        std::fill_n(px.begin() + y * stride + r.x, r.width, colour);
}

void frame(std::vector<std::uint32_t>& px, int stride, Rect r, std::uint32_t colour)
{
    fill(px, stride, {r.x, r.y, r.width, 1}, colour);
    fill(px, stride, {r.x, r.bottom() - 1, r.width, 1}, colour);
    fill(px, stride, {r.x, r.y, 1, r.height}, colour);
    fill(px, stride, {r.right() - 1, r.y, 1, r.height}, colour);
}

void draw_text(std::vector<std::uint32_t>& px, int stride, int x, int y, std::string_view s)
{
    for (char c : s) {
        const Glyph& g = glyph_for(c);
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int col = 0; col < kGlyphColumns; ++col) {
                if ((g.rows[row] >> (kGlyphColumns - 1 - col) & 1) != 0)
                    fill(px, stride, {x + col * kScale, y + row * kScale, kScale, kScale}, kInk);
            }
        }
        x += kAdvance;
    }
}

}  // namespace

BoxLayout lay_out_box(std::string_view text, int max_width)
{
    BoxLayout l;
    // Adding kScale makes up for the last letter's uncounted gap. A limit of 180 or less gives
    // (180 - 48 + 2) / 12 = 11 columns, 130 pixels of text.
    const int columns = std::max(1, (std::max(max_width, kMinWidth) - 2 * kMargin + kScale) / kAdvance);
    l.lines = wrap(text, static_cast<std::size_t>(columns));
    int widest = 0;
    for (const auto& line : l.lines)
        widest = std::max(widest, text_width(line));
    l.width = std::max(kMinWidth, widest + 2 * kMargin);
    l.text_x = kMargin;
    l.text_y = kMargin;
    const int text_height = static_cast<int>(l.lines.size()) * kLineHeight;
    l.height = kMargin + text_height + kMargin + kStripHeight;
    l.button = {l.width - 12 - kButtonWidth, l.height - kStripHeight + (kStripHeight - kButtonHeight) / 2, kButtonWidth,
                kButtonHeight};
    return l;
}

void paint_box(const BoxLayout& l, bool pressed, std::vector<std::uint32_t>& px)
{
    px.assign(static_cast<std::size_t>(l.width) * l.height, kWhite);
    for (std::size_t i = 0; i < l.lines.size(); ++i)
        draw_text(px, l.width, l.text_x, l.text_y + static_cast<int>(i) * kLineHeight, l.lines[i]);
    fill(px, l.width, {0, l.height - kStripHeight, l.width, kStripHeight}, kStrip);
    fill(px, l.width, l.button, pressed ? kFacePressed : kFace);
    // The default button: a two-pixel accent border.
    frame(px, l.width, l.button, kDefaultBorder);
    frame(px, l.width, {l.button.x + 1, l.button.y + 1, l.button.width - 2, l.button.height - 2}, kDefaultBorder);
    const int label_x = l.button.x + (l.button.width - text_width("OK")) / 2;
    // The extra kScale offsets the two empty descender rows: 5 + 2 = 7 pixels above the 14-pixel
    // capitals, and 7 below.
    const int label_y = l.button.y + (l.button.height - kGlyphRows * kScale) / 2 + kScale;
    draw_text(px, l.width, label_x, label_y, "OK");
}

}  // namespace vl::sdl
