// What a message box looks like: its text on white above a grey strip with
// the one OK button, laid out and painted into plain pixels (0x00RRGGBB,
// top row first) that the back end puts on screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/rect.h"

namespace vl::sdl {

struct BoxLayout {
    int width = 0;
    int height = 0;
    std::vector<std::string> lines;  // the text, broken at newlines and wrapped
    int text_x = 0;
    int text_y = 0;
    Rect button;
};

// Lays out `text` for a box no wider than `max_width` pixels.
BoxLayout lay_out_box(std::string_view text, int max_width);

// Paints the box; `pressed` shows the button held down.
void paint_box(const BoxLayout& layout, bool pressed, std::vector<std::uint32_t>& pixels);

}  // namespace vl::sdl
