// Copies into memory another process (the display server) reads next: a
// window's lent screen buffer, a back end's window surface.
#pragma once

#include <cstdint>

namespace vl {

// Copies n pixels with stores that go past this core's cache. A batch of them
// ends with end_streamed_copies(), which makes them seen before the reader is
// told.
void copy_streamed(std::uint32_t* dst, const std::uint32_t* src, int n);
void end_streamed_copies();

}  // namespace vl
