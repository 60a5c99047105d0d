// The system's virtual-key number of an SDL key, as the core's key events carry.
#pragma once

#include <SDL.h>

namespace vl::sdl {

// 0 for a key the program has no code for.
unsigned virtual_key(SDL_Keycode k);

}  // namespace vl::sdl
