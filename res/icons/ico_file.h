// Reading the images of a Windows .ico file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture.h"

namespace icons {

// Every image of the file, in the file's order. Paletted images (1, 4 and 8 bits)
// take their transparency from the AND mask, 32-bit ones from their alpha bytes.
// Throws std::runtime_error on anything it cannot read exactly, PNG-compressed
// images included.
std::vector<Picture> read_ico(std::span<const std::uint8_t> file);

}  // namespace icons
