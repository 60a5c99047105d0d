// The log of window-procedure calls, stamped with the headless clock.
#include <utility>

#include "vl/backend.h"
#include "vl/test_hooks.h"
#include "vl/testing.h"

namespace vl::headless {
namespace {

struct Log {
    std::vector<LoggedMessage> messages;
    std::function<void(const LoggedMessage&)> on_message;
};

Log& log()
{
    static Log l;
    return l;
}

}  // namespace

void start_message_log()
{
    now();  // installs the headless back end if another is in place
    log().messages.clear();
    set_proc_observer([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        Log& l = log();
        l.messages.push_back(
            LoggedMessage{hwnd, msg, wParam, lParam, std::chrono::duration_cast<Millis>(backend().now())});
        if (l.on_message) {
            // A copy: the callback may run the program further and log more.
            const LoggedMessage m = l.messages.back();
            l.on_message(m);
        }
    });
}

void on_message(std::function<void(const LoggedMessage&)> fn)
{
    log().on_message = std::move(fn);
}

void stop_message_log()
{
    set_proc_observer(nullptr);
}

std::vector<LoggedMessage> message_log()
{
    return log().messages;
}

std::size_t timer_count(HWND hwnd)
{
    return vl::timer_count(hwnd);
}

}  // namespace vl::headless
