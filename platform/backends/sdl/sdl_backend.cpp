// The SDL back end's start-up and shutdown, its clock and the work area.
#include <string_view>
#include <utility>

#include "sdl_backend.h"

namespace vl::sdl {

namespace {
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
    // The window surface must not be a GL texture: on X11 that path
    // recreates the native window the first time a surface is asked for.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM end the process as usual instead of turning into
    // an SDL quit event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing goes through each window's close request, never a global quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A small animation is no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click that activates the message box also presses its button.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* why = SDL_GetError();
        error = why != nullptr && *why != '\0' ? why : "no video driver could start";
        return nullptr;
    }
    // When no desktop answers, SDL falls back to drivers that show
    // nothing. Those serve only someone who asks for them by name.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && (driver == "offscreen" || driver == "dummy")) {
        // A display busy with other clients has been seen to turn one
        // start away; ask X11 by name a couple more times before giving
        // up, and keep its reason for the message.
        std::string why = "no X11 or Wayland display answered";
        SDL_VideoQuit();
        for (int attempt = 0; attempt < 2; ++attempt) {
            SDL_Delay(200);
            if (SDL_VideoInit("x11") == 0)
                return std::make_unique<SdlBackend>();
            const char* x11 = SDL_GetError();
            if (x11 != nullptr && *x11 != '\0')
                why = std::string("no X11 or Wayland display answered (X11: ") + x11 + ")";
        }
        SDL_Quit();
        error = why;
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

SdlBackend::~SdlBackend()
{
    // set_backend has closed the sound service's device on this SDL.
    boxes_.clear();
    windows_.clear();
    if (audio_being_released()) {
        // The audio thread is still letting go: the display goes now, and
        // the rest of SDL with the process, so that an exit does not wait
        // for audio drained to nobody. A later start waits for it instead.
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
    SDL_Rect r{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        SDL_GetDisplayBounds(0, &r);
    return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

}  // namespace vl::sdl

namespace vl {

std::unique_ptr<Backend> make_sdl_backend(std::string& error)
{
    return sdl::SdlBackend::open(error);
}

}  // namespace vl
