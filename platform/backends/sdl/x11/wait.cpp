/*
 * Waits in ppoll on one descriptor, with a negative timeout taken as zero.
 */
#include "wait.h"

#include <poll.h>

#include <ctime>

namespace vl::sdl {

bool wait_readable(int fd, std::optional<std::chrono::nanoseconds> timeout)
{
    pollfd p{fd, POLLIN, 0};
    timespec ts{};
    if (timeout) {
        const auto ns = timeout->count() < 0 ? 0 : timeout->count();
        ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    // A signal makes ppoll return -1, which counts as true here; a timeout gives 0.
    return ppoll(&p, 1, timeout ? &ts : nullptr, nullptr) != 0;
}

}  // namespace vl::sdl
