/*
 * Finds the socket of a window's X11 connection and sleeps on it until input, a time limit or a
 * signal.
 */
#include "x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <ctime>

namespace vl::sdl {

int x11_connection_fd(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

bool wait_readable(int fd, std::optional<std::chrono::nanoseconds> timeout)
{
    pollfd p{fd, POLLIN, 0};
    timespec ts{};
    if (timeout) {
        // A negative time becomes 0, so ppoll looks once without sleeping.
        const auto ns = timeout->count() < 0 ? 0 : timeout->count();
        ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    // Only a timeout gives 0; a signal's -1 counts as true, as does a hung-up connection.
    return ppoll(&p, 1, timeout ? &ts : nullptr, nullptr) != 0;
}

}  // namespace vl::sdl
