// The desktop's X resources as they stand (Xft.dpi says its scale) and the
// news that they changed.
#pragma once

#include <string>

union SDL_Event;

namespace vl::sdl {

// The root window's RESOURCE_MANAGER property on `display` (an X11 connection
// as X11Connection gives it), read afresh: what xrdb last loaded. Empty when
// there is none or off X11.
std::string x11_resources(void* display);

// Asks the server to tell `display`'s client when the resources change; the
// news comes as a system event that x11_resources_changed recognises.
void watch_x11_resources(void* display);

// Whether a system event says the resources have been loaded anew.
bool x11_resources_changed(const SDL_Event& e);

}  // namespace vl::sdl
