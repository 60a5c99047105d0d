// The sound played in place of one that cannot be found.
#pragma once

#include <cstddef>
#include <span>

namespace vl {

// A short bell-like ding, 8-bit unsigned mono, as a complete RIFF WAVE file.
std::span<const std::byte> default_sound_file();

}  // namespace vl
