// The message box's lettering: a small bitmap font for printable ASCII,
// drawn in code so the box needs no font file or font library.
#pragma once

#include <cstdint>
#include <string_view>

namespace vl::sdl {

// A glyph cell: 5 columns by 9 rows (7 above the baseline, 2 below for
// descenders). Bit 4 of a row is the leftmost column.
inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 9;

struct Glyph {
    std::uint8_t rows[kGlyphRows];
};

// The glyph for `c`; characters outside printable ASCII get a hollow box.
const Glyph& glyph_for(char c);

}  // namespace vl::sdl
