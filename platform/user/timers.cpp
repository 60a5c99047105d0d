// Timers: each is a deadline on the back end's monotonic clock and a period.
// A tick is not queued when it falls due; the fetch makes one WM_TIMER when
// nothing else is waiting, so a timer never has more than one tick pending.
// The next deadline is the previous one plus the period, not "now" plus the
// period, so ticks keep their rate however late each fetch is; when a fetch
// comes more than a whole period late, the missed deadlines are skipped
// rather than delivered in a burst.
#include <algorithm>
#include <vector>

#include "user/window_manager.h"

namespace vl {
namespace {

// The shortest and longest periods a timer can have; others are moved in.
constexpr UINT kMinPeriodMs = 10;
constexpr UINT kMaxPeriodMs = 0x7FFFFFFF;
// Ids handed out for timers without a window, counted down from here so
// they never meet the small ids programs pick for their windows' timers.
constexpr UINT_PTR kFirstThreadTimerId = 0x7FFF;

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    TimePoint period{};
    TimePoint deadline{};
    TIMERPROC proc = nullptr;
};

struct Timers {
    std::vector<Timer> list;
    UINT_PTR next_thread_id = kFirstThreadTimerId;
};

Timers& timers()
{
    static Timers t;
    return t;
}

bool passes(const Timer& t, HWND filter)
{
    if (filter != nullptr && t.hwnd != filter)
        return false;
    if (t.hwnd == nullptr)
        return true;
    const Window* w = find_window(t.hwnd);
    return w != nullptr && !w->destroying;
}

}  // namespace

std::optional<MSG> take_due_timer(TimePoint now, HWND filter)
{
    Timer* due = nullptr;
    for (Timer& t : timers().list) {
        if (t.deadline <= now && passes(t, filter) && (due == nullptr || t.deadline < due->deadline))
            due = &t;
    }
    if (due == nullptr)
        return std::nullopt;

    const auto late_periods = (now - due->deadline) / due->period;
    due->deadline += due->period * (late_periods + 1);

    MSG m{};
    m.hwnd = due->hwnd;
    m.message = WM_TIMER;
    m.wParam = due->id;
    m.lParam = reinterpret_cast<LPARAM>(due->proc);
    m.time = message_time();
    return m;
}

std::optional<TimePoint> next_timer_deadline(HWND filter)
{
    std::optional<TimePoint> next;
    for (const Timer& t : timers().list) {
        if (passes(t, filter) && (!next || t.deadline < *next))
            next = t.deadline;
    }
    return next;
}

void kill_window_timers(HWND hwnd)
{
    std::erase_if(timers().list, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

bool is_timer_callback(HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    return proc != nullptr && std::any_of(timers().list.begin(), timers().list.end(), [&](const Timer& t) {
               return t.hwnd == hwnd && t.id == id && t.proc == proc;
           });
}

std::size_t timer_count(HWND hwnd)
{
    return static_cast<std::size_t>(
        std::count_if(timers().list.begin(), timers().list.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }));
}

void reset_timers()
{
    timers() = Timers{};
}

}  // namespace vl

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (hwnd != nullptr) {
        const vl::Window* w = vl::find_window(hwnd);
        if (w == nullptr || w->destroying)
            return 0;
    }
    const UINT ms = std::clamp(uElapse, vl::kMinPeriodMs, vl::kMaxPeriodMs);
    const vl::TimePoint period = std::chrono::milliseconds(ms);
    auto& t = vl::timers();

    // Setting a timer that exists starts its period again from now.
    UINT_PTR id = nIDEvent;
    auto it = std::find_if(t.list.begin(), t.list.end(),
                           [&](const vl::Timer& x) { return x.hwnd == hwnd && x.id == nIDEvent; });
    if (hwnd == nullptr && it == t.list.end()) {
        do {
            id = t.next_thread_id--;
        } while (std::any_of(t.list.begin(), t.list.end(),
                             [id](const vl::Timer& x) { return x.hwnd == nullptr && x.id == id; }));
    }
    const vl::TimePoint deadline = vl::backend().now() + period;
    if (it != t.list.end()) {
        it->period = period;
        it->deadline = deadline;
        it->proc = lpTimerFunc;
    } else {
        t.list.push_back(vl::Timer{hwnd, id, period, deadline, lpTimerFunc});
    }
    // A window's timer is named by the id the program chose; a zero id
    // still has to read as success.
    return hwnd != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR uIDEvent)
{
    auto& list = vl::timers().list;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const vl::Timer& x) { return x.hwnd == hwnd && x.id == uIDEvent; });
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

}  // extern "C"
