// Writing a picture as an RGBA PNG file, with nothing in it that changes from run to run.
#pragma once

#include <string>

#include "picture.h"

namespace icons {

// Throws std::runtime_error if the file cannot be written.
void write_png(const std::string& path, const Picture& picture);

}  // namespace icons
