// The SDL back end: the real window, input and audio on a desktop. What the
// native entry needs of it; the rest is private to backends/sdl.
#pragma once

#include <memory>
#include <string>

#include "vl/backend.h"

namespace vl {

// Null when no display can be opened; `error` then says why, in one line.
std::unique_ptr<Backend> make_sdl_backend(std::string& error);

}  // namespace vl
