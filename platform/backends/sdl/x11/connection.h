// The X11 connection the back end's windows are on, as SDL opened it.
#pragma once

struct SDL_Window;

namespace vl::sdl {

struct X11Connection {
    void* display = nullptr;  // the Display, as an opaque pointer; null off X11
    int fd = -1;              // its file descriptor; -1 off X11

    // The connection `window` is on; an empty one where it is on another
    // kind of display.
    static X11Connection of(SDL_Window* window);
    bool found() const { return fd >= 0; }
};

}  // namespace vl::sdl
