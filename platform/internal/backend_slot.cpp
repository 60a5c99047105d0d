// The installed back end, or the stand-in while none is.
#include <thread>

#include "base/lasting.h"
#include "vl/backend.h"

namespace vl {
namespace {

// Serves while no real back end is installed: a library user that never
// opens a display (a fuzz target, a tool that only draws off screen) still
// gets a clock and a wait that blocks instead of failing.
class StandInBackend final : public Backend {
public:
    TimePoint now() override
    {
        return std::chrono::duration_cast<TimePoint>(std::chrono::steady_clock::now() - start_);
    }
    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override
    {
        // Nobody is there to answer: sleep to the deadline. Without one the
        // caller would wait forever; give it back control after a while.
        const TimePoint until = deadline.value_or(now() + std::chrono::seconds(1));
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(until));
        return std::nullopt;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Never destroyed at exit: a back end still installed then (the process
// ends from inside the program) goes with the process, not in an exit handler.
std::unique_ptr<Backend>& installed()
{
    static Lasting<std::unique_ptr<Backend>> b;
    return *b;
}

StandInBackend& stand_in()
{
    static StandInBackend s;
    return s;
}

}  // namespace

Backend& backend()
{
    auto& b = installed();
    return b ? *b : static_cast<Backend&>(stand_in());
}

std::unique_ptr<Backend> install_backend(std::unique_ptr<Backend> b)
{
    auto old = std::move(installed());
    installed() = std::move(b);
    return old;
}

}  // namespace vl
