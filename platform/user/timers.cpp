// Timers: each is a deadline on the back end's monotonic clock and a period.
// A tick is not queued when it falls due; the fetch makes one WM_TIMER when
// nothing else is waiting, so a timer never has more than one tick pending.
// The next deadline is the previous one plus the period, not "now" plus the
// period, so ticks keep their rate however late each fetch is; when a fetch
// comes more than a whole period late, the missed deadlines are skipped
// rather than delivered in a burst.
//
// Timers are kept by (window, id) and by deadline, so setting, killing and
// taking the next tick cost the logarithm of their number, not a scan.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "user/window_manager.h"

namespace vl {
namespace {

// The shortest and longest periods a timer can have; others are moved in.
constexpr UINT kMinPeriodMs = 10;
constexpr UINT kMaxPeriodMs = 0x7FFFFFFF;
// Ids handed out for timers without a window, counted down from here so
// they never meet the small ids programs pick for their windows' timers.
// There are this many of them; a killed timer's id is given out again.
constexpr UINT_PTR kFirstThreadTimerId = 0x7FFF;

struct Key {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    auto operator<=>(const Key&) const = default;
};

struct Timer {
    TimePoint period{};
    TimePoint deadline{};
    TIMERPROC proc = nullptr;
    std::uint64_t order = 0;  // when it was first set: ties at one deadline go by it
};

// A timer's place in the order its ticks come in.
struct Due {
    TimePoint deadline{};
    std::uint64_t order = 0;
    Key key;
    // Spelt out: not every standard library in use compares durations with <=>.
    bool operator<(const Due& o) const
    {
        if (deadline != o.deadline)
            return deadline < o.deadline;
        if (order != o.order)
            return order < o.order;
        return key < o.key;
    }
};

struct Timers {
    std::map<Key, Timer> by_key;  // a window's timers sit together, by id
    std::set<Due> by_deadline;
    std::uint64_t next_order = 0;
    UINT_PTR next_thread_id = kFirstThreadTimerId;  // not given out yet: this one and below
    std::vector<UINT_PTR> free_thread_ids;          // given out once, free again
};

Timers& timers()
{
    static Timers t;
    return t;
}

Due due_of(const std::pair<const Key, Timer>& entry)
{
    return Due{entry.second.deadline, entry.second.order, entry.first};
}

bool passes(const Key& k, HWND filter)
{
    if (filter != nullptr && k.hwnd != filter)
        return false;
    if (k.hwnd == nullptr)
        return true;
    const Window* w = find_window(k.hwnd);
    return w != nullptr && !w->destroying;
}

// The first due timer passing the filter, in the order ticks come in.
std::set<Due>::iterator first_passing(HWND filter)
{
    auto& order = timers().by_deadline;
    return std::find_if(order.begin(), order.end(), [filter](const Due& d) { return passes(d.key, filter); });
}

void erase_timer(std::map<Key, Timer>::iterator it)
{
    Timers& t = timers();
    t.by_deadline.erase(due_of(*it));
    if (it->first.hwnd == nullptr)
        t.free_thread_ids.push_back(it->first.id);
    t.by_key.erase(it);
}

// An id for a new thread timer; 0 when every one is in use.
UINT_PTR take_thread_id()
{
    Timers& t = timers();
    if (!t.free_thread_ids.empty()) {
        const UINT_PTR id = t.free_thread_ids.back();
        t.free_thread_ids.pop_back();
        return id;
    }
    return t.next_thread_id > 0 ? t.next_thread_id-- : 0;
}

}  // namespace

std::optional<MSG> take_due_timer(TimePoint now, HWND filter)
{
    Timers& t = timers();
    const auto first = first_passing(filter);
    if (first == t.by_deadline.end() || first->deadline > now)
        return std::nullopt;
    const Key key = first->key;
    Timer& due = t.by_key.at(key);
    t.by_deadline.erase(first);
    const auto late_periods = (now - due.deadline) / due.period;
    due.deadline += due.period * (late_periods + 1);
    t.by_deadline.insert(Due{due.deadline, due.order, key});

    MSG m{};
    m.hwnd = key.hwnd;
    m.message = WM_TIMER;
    m.wParam = key.id;
    m.lParam = reinterpret_cast<LPARAM>(due.proc);
    m.time = message_time();
    return m;
}

std::optional<TimePoint> next_timer_deadline(HWND filter)
{
    const auto first = first_passing(filter);
    if (first == timers().by_deadline.end())
        return std::nullopt;
    return first->deadline;
}

void kill_window_timers(HWND hwnd)
{
    auto& by_key = timers().by_key;
    auto it = by_key.lower_bound(Key{hwnd, 0});
    while (it != by_key.end() && it->first.hwnd == hwnd)
        erase_timer(it++);
}

bool is_timer_callback(HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    const auto& by_key = timers().by_key;
    const auto it = by_key.find(Key{hwnd, id});
    return proc != nullptr && it != by_key.end() && it->second.proc == proc;
}

std::size_t timer_count(HWND hwnd)
{
    const auto& by_key = timers().by_key;
    const auto from = by_key.lower_bound(Key{hwnd, 0});
    auto to = from;
    while (to != by_key.end() && to->first.hwnd == hwnd)
        ++to;
    return static_cast<std::size_t>(std::distance(from, to));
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

    // Setting a timer that exists starts its period again from now. A thread
    // timer is found by an id it was given; any other id asks for a new one.
    vl::Key key{hwnd, nIDEvent};
    auto it = t.by_key.find(key);
    if (hwnd == nullptr && it == t.by_key.end()) {
        key.id = vl::take_thread_id();
        if (key.id == 0)
            return 0;  // every id is in use: no timer is started
    }
    const vl::TimePoint deadline = vl::backend().now() + period;
    if (it != t.by_key.end()) {
        t.by_deadline.erase(vl::due_of(*it));
        it->second.period = period;
        it->second.deadline = deadline;
        it->second.proc = lpTimerFunc;
    } else {
        it = t.by_key.emplace(key, vl::Timer{period, deadline, lpTimerFunc, t.next_order++}).first;
    }
    t.by_deadline.insert(vl::due_of(*it));
    // A window's timer is named by the id the program chose; a zero id
    // still has to read as success.
    return hwnd != nullptr ? (key.id != 0 ? key.id : 1) : key.id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR uIDEvent)
{
    auto& by_key = vl::timers().by_key;
    const auto it = by_key.find(vl::Key{hwnd, uIDEvent});
    if (it == by_key.end())
        return FALSE;
    vl::erase_timer(it);
    return TRUE;
}

}  // extern "C"
