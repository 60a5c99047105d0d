// Waiting for the display's next event without a polling loop. Kept apart
// from the rest of the back end because the X11 headers define names (Expose,
// None, Bool ...) that clash with ordinary identifiers.
#pragma once

#include <chrono>
#include <optional>

struct SDL_Window;

namespace vl::sdl {

// The file descriptor of the X11 connection `window` lives on, or -1 when the
// window is on another kind of display.
int x11_connection_fd(SDL_Window* window);

// Blocks until `fd` has input or `timeout` has passed (none: no limit).
// Returns early on a signal; the caller looks at its clock again. False only
// when the time ran out with nothing to read.
bool wait_readable(int fd, std::optional<std::chrono::nanoseconds> timeout);

}  // namespace vl::sdl
