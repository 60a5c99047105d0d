#include "backend.h"

#include <thread>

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
    RECT work_area() override { return RECT{0, 0, 1024, 768}; }
    void create_window(const WindowDesc&) override {}
    void destroy_window(HWND) override {}
    void show_window(HWND, ShowState) override {}
    void resize_window(HWND, int, int) override {}
    void set_window_icon(HWND, const IconImage&) override {}
    bool present(HWND, const PixelsView&) override { return true; }
    void show_message_box(int, HWND, std::string_view, std::string_view) override {}
    void close_message_box(int) override {}
    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override
    {
        // Nobody is there to answer: sleep to the deadline. Without one the
        // caller would wait forever; give it back control after a while.
        const TimePoint until = deadline.value_or(now() + std::chrono::seconds(1));
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(until));
        return std::nullopt;
    }
    std::unique_ptr<AudioStream> open_audio(const AudioFormat&, AudioPull) override { return nullptr; }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::unique_ptr<Backend>& installed()
{
    static std::unique_ptr<Backend> b;
    return b;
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

std::unique_ptr<Backend> set_backend(std::unique_ptr<Backend> b)
{
    auto old = std::move(installed());
    installed() = std::move(b);
    return old;
}

}  // namespace vl
