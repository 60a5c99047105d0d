// The SDL back end's start-up and shutdown, its clock and the work area.
#include <cstdint>
#include <string_view>
#include <utility>

#include "sdl_backend.h"
#include "vl/sdl.h"
#include "x11/faults.h"

namespace vl::sdl {

namespace {

bool is_driver(const char* name)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, name) == 0;
}

// Whether a window on this driver can be shown through a window surface.
// X11 has one of its own (shared memory); elsewhere (Wayland) SDL makes it
// from a renderer, and where none can be made the window would never
// appear: the program would run unseen.
bool can_show_windows(std::string& why)
{
    if (is_driver("x11"))
        return true;
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN);
    const bool ok = probe != nullptr && SDL_GetWindowSurface(probe) != nullptr;
    if (!ok) {
        const char* e = SDL_GetError();
        why = e != nullptr && *e != '\0' ? e : "no window surface";
    }
    if (probe != nullptr)
        SDL_DestroyWindow(probe);
    return ok;
}

// Whether SDL's Wayland driver could find a compositor: its library looks in
// the session's runtime folder, unless WAYLAND_DISPLAY names a socket by path.
bool wayland_reachable()
{
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    if (display != nullptr && display[0] == '/')
        return true;
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] != '\0';
}

// The last steps of a start on a driver that answered.
std::unique_ptr<Backend> started()
{
    // On X11 the window surface must not be a GL texture: that path
    // recreates the native window the first time a surface is asked for.
    // Elsewhere a texture is the only way SDL has to show one.
    if (is_driver("x11"))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    watch_x11_faults();
    // The program takes no drops: no window is made a drop target, and
    // nothing another client drops is kept.
    for (Uint32 drop : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_EventState(drop, SDL_DISABLE);
    return std::make_unique<SdlBackend>();
}

// A back end went while its audio was still being let go of, leaving the
// rest of SDL standing.
bool g_quit_left = false;
}  // namespace

std::unique_ptr<Backend> SdlBackend::open(std::string& error)
{
    // An earlier back end's audio may still be being let go of; the rest of
    // that SDL then still stands, and goes first.
    wait_for_audio_released();
    if (std::exchange(g_quit_left, false))
        SDL_Quit();
    // SIGINT and SIGTERM end the process as usual instead of turning into
    // an SDL quit event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing goes through each window's close request, never a global quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A small animation is no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    name_audio_streams();
    // A click that activates the message box also presses its button.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Where SDL enlarges a window surface into a high-density buffer (on
    // Wayland), each pixel becomes a block: pixel art is never smoothed.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    const bool asked_by_name = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    // Where no Wayland compositor can be reached, X11 alone is asked: SDL's
    // probe of Wayland would have its library say on stderr why it cannot
    // connect, before the program's own one line.
    const bool x11_only = !asked_by_name && !wayland_reachable();
    if (x11_only ? SDL_Init(0) != 0 || SDL_VideoInit("x11") != 0 : SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* why = SDL_GetError();
        error = why != nullptr && *why != '\0' ? why : "no video driver could start";
        if (x11_only)
            SDL_Quit();
        return nullptr;
    }
    // When no desktop answers, SDL falls back to drivers that show
    // nothing. Those serve only someone who asks for them by name.
    const bool shows_nothing = is_driver("offscreen") || is_driver("dummy");
    std::string why = "no X11 or Wayland display answered";
    if (!shows_nothing || asked_by_name) {
        std::string cannot;
        if (shows_nothing || can_show_windows(cannot))
            return started();
        // A display that cannot show the window is no display for this
        // program; X11 may still be there when SDL did not pick by name.
        why = std::string("the ") + SDL_GetCurrentVideoDriver() + " display cannot show a window (" + cannot + ")";
        if (asked_by_name) {
            SDL_Quit();
            error = why;
            return nullptr;
        }
    }
    // A display busy with other clients has been seen to turn one start
    // away; then ask X11 by name a couple more times before giving up, and
    // keep its reason for the message.
    SDL_VideoQuit();
    std::string x11_why;
    for (int attempt = 0; attempt < (shows_nothing ? 2 : 1); ++attempt) {
        if (shows_nothing)
            SDL_Delay(200);
        if (SDL_VideoInit("x11") == 0)
            return started();
        const char* x11 = SDL_GetError();
        x11_why = x11 != nullptr ? x11 : "";
    }
    if (!x11_why.empty())
        why += " (X11: " + x11_why + ")";
    SDL_Quit();
    error = why;
    return nullptr;
}

SdlBackend::~SdlBackend()
{
    // set_backend has closed the sound service's device on this SDL.
    boxes_.clear();
    windows_.clear();
    settle_x11(x11_.display);
    // A device thread normally lets go of SDL within one or two of the
    // device's buffers. One that does not (a sound server that hangs) is
    // not waited for: the display goes now, and the rest of SDL with the
    // process. A later start waits for it instead.
    if (!audio_released_within(std::chrono::milliseconds(500))) {
        SDL_VideoQuit();
        g_quit_left = true;
        return;
    }
    SDL_Quit();
}

TimePoint SdlBackend::now()
{
    return std::chrono::duration_cast<TimePoint>(std::chrono::steady_clock::now() - start_);
}

RECT SdlBackend::work_area()
{
    const SDL_Rect r = usable_bounds();
    const int n = units_;
    return RECT{r.x / n, r.y / n, (r.x + r.w) / n, (r.y + r.h) / n};
}

// On X11 the window manager keeps a window and its frame on the screen. A
// Wayland compositor gives a window the size it chooses (sway tiles it to the
// output), and holding the client to less would leave it short of that.
bool SdlBackend::frame_stays_on_work_area()
{
    return x11_.display != nullptr;
}

SDL_Rect SdlBackend::usable_bounds()
{
    SDL_Rect r{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &r);
    // The usable part is what another client (the desktop's panel, or
    // anyone) set: one that is empty, off the screen or under half of it in
    // either direction is no desktop's, and the screen is taken instead.
    SDL_Rect said{}, usable{};
    if (SDL_GetDisplayUsableBounds(0, &said) == 0 && SDL_IntersectRect(&said, &r, &usable) == SDL_TRUE &&
        2 * static_cast<std::int64_t>(usable.w) >= r.w && 2 * static_cast<std::int64_t>(usable.h) >= r.h)
        r = usable;
    return r;
}

}  // namespace vl::sdl

namespace vl {

std::unique_ptr<Backend> make_sdl_backend(std::string& error)
{
    return sdl::SdlBackend::open(error);
}

}  // namespace vl
