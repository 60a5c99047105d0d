// Waiting for the display's next event without a polling loop: on the X11
// connection's file descriptor.
#pragma once

#include <chrono>
#include <optional>

namespace vl::sdl {

// Blocks until `fd` has input or `timeout` has passed (none: no limit).
// Returns early on a signal; the caller looks at its clock again. False only
// when the time ran out with nothing to read.
bool wait_readable(int fd, std::optional<std::chrono::nanoseconds> timeout);

}  // namespace vl::sdl
