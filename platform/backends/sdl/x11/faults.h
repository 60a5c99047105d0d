// What the X11 connection does when something goes wrong under the program:
// the server goes away (the session ends), or another client destroys one of
// its windows.
#pragma once

#include <cstdint>

union SDL_Event;

namespace vl::sdl {

// Installs the program's handlers on the X11 library SDL has loaded: a lost
// connection ends the process at once with one line on stderr and exit code
// 1 (no exit handler runs: they would talk to the dead connection); a
// request the server refuses, such as one about a window another client has
// destroyed, is ignored instead of ending the program. A no-op when SDL does
// not run on X11.
void watch_x11_faults();

// How many requests the server has refused so far (see watch_x11_faults);
// a caller that needs to know whether one went through compares the count
// around a round trip.
unsigned long x11_refusals();

// Waits until the server has answered every request sent so far, so that a
// refusal still owed (SDL's calls on a window another client destroyed) is
// handled by the program's handler. Before SDL shuts down: SDL puts the
// library's default handler back first, which would end the process.
void settle_x11(void* display);

// The X11 window a system event says was destroyed; 0 for any other event.
std::uint64_t x11_destroyed_window(const SDL_Event& e);

// Ends the process for a display that went away: one line, "lost " and
// `what` (the display named), exit code 1, no exit handlers.
[[noreturn]] void end_for_lost_display(const char* what, const char* name = "");

// Ends the process for a display whose windows cannot be drawn in (their
// pixels are of `format`): one line, exit code 1, rather than a window
// that shows one colour for good.
[[noreturn]] void end_for_undrawable_display(const char* format);

}  // namespace vl::sdl
