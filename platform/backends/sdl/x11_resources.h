// The desktop's X resources as they stand (Xft.dpi says its scale) and the
// news that they changed; the window's icon at several sizes. Kept apart from the rest of the back end because the
// X11 headers define names that clash with ordinary identifiers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "whole_scale.h"

union SDL_Event;

namespace vl::sdl {

// The root window's RESOURCE_MANAGER property on `display` (an X11 connection
// as x11_display gives it), read afresh: what xrdb last loaded. Empty when
// there is none or off X11.
std::string x11_resources(void* display);

// Asks the server to tell `display`'s client when the resources change; the
// news comes as a system event that x11_resources_changed recognises.
void watch_x11_resources(void* display);

// Whether a system event says the resources have been loaded anew.
bool x11_resources_changed(const SDL_Event& e);

// Gives the X11 window `window` on `display` its icon at every size in
// `icons` (_NET_WM_ICON, 0xAARRGGBB pixels), the first first: the desktop
// picks the one it shows at its scale. False off X11.
bool set_x11_icons(void* display, std::uint64_t window, std::span<const SizedIcon> icons);

}  // namespace vl::sdl
