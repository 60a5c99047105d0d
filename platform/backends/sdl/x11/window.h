// The X11 side of one native window, a core window's or a message box's: the
// X11 window it is, the icons the desktop is given, the news that another
// client destroyed it, and at a factor the client pixels the server enlarges
// into it. Hung off the back end's record of the window; empty off X11.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "../whole_scale.h"
#include "mapped.h"
#include "enlarged.h"

struct SDL_Window;
union SDL_Event;

namespace vl::sdl {

class X11Window {
public:
    X11Window() = default;
    // The X11 window behind `window`; empty when it is not on X11.
    explicit X11Window(SDL_Window* window);

    std::uint64_t id() const { return id_; }  // 0 off X11
    bool is(std::uint64_t xid) const { return id_ != 0 && id_ == xid; }

    // Tells SDL that `window` (the one this was made from), destroyed by
    // another client, is no longer mapped, as the server would have if SDL
    // had seen its unmap: SDL then never hides it (hiding asks the server
    // whether it is mapped and waits for an unmap that cannot come), neither
    // when asked to nor when destroying it. Returns whether SDL now holds it
    // hidden. A no-op off X11.
    bool forget_mapped(SDL_Window* window) const;

    // Leaves the window's place to the window manager when it is first
    // shown: SDL says the place it picked (the middle of the screen) is the
    // user's, and a window manager then puts every new window there, one
    // on top of the other.
    void leave_place_to_window_manager() const;
    // Asks the server to say when the window becomes fully covered by other
    // windows and when any of it shows again (visibility_change). A no-op
    // off X11.
    void watch_visibility() const;

    // Gives the window its icon at every size in `icons` (_NET_WM_ICON,
    // 0xAARRGGBB pixels), the first first: the desktop picks the one it shows
    // at its scale. False off X11.
    bool set_icons(std::span<const SizedIcon> icons) const;

    // Client pixels of width x height the server enlarges at `factor`, made
    // anew (what was lent before goes); null where the server cannot. A
    // refusal is remembered: it is not asked again for that size and
    // factor, which would cost a shared segment and round trips each time.
    X11Enlarged* enlarge(int width, int height, int factor);
    X11Enlarged* enlarged() const { return enlarged_.get(); }
    void drop_enlarged() { enlarged_.reset(); }
    // The pixels the server enlarges for that size and factor, the ones
    // there already if they fit; null where the server cannot.
    X11Enlarged* enlarged_for(int width, int height, int factor);

    // Where the window is of a colour map (256 colours or fewer), what draws
    // in it; null where it is not, or off X11.
    X11Mapped* mapped();

private:
    void* display_ = nullptr;
    std::uint64_t id_ = 0;
    std::unique_ptr<X11Enlarged> enlarged_;
    std::unique_ptr<X11Mapped> mapped_;
    bool mapped_asked_ = false;
    struct Refused {
        int width = 0, height = 0, factor = 0;
    } refused_;
};

// The X11 window a system event says has become fully covered (covered
// true) or has some of it showing again (false); 0 for any other event. A
// server that composites windows never calls one covered.
std::uint64_t x11_visibility_change(const SDL_Event& e, bool& covered);

}  // namespace vl::sdl
