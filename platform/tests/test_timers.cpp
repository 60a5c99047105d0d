// Timers: the rate over an hour, no drift when wake-ups come late, missed
// deadlines skipped rather than burst, one blocking wait per tick, and the
// rules of SetTimer and KillTimer.
#include "wm_fixture.h"

#include <string>

#include "vl/backend.h"
#include "vl/session.h"

namespace wm_test {
namespace {

using vl::TimePoint;

TEST_F(WindowManagerTest, TenTicksASecondForAnHourAtExactTimes)
{
    int ticks = 0;
    bool exact = true;
    HWND main = nullptr;
    procedure() = [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_TIMER) {
            ++ticks;
            // The tick for deadline k * 100 ms is taken at exactly that time.
            exact = exact && vl::headless::now() == Millis(100 * ticks);
        }
        if (msg == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcA(hwnd, msg, w, l);
    };
    vl::headless::stop_message_log();  // 36,000 ticks need no log
    main = make_window();
    ShowWindow(main, SW_SHOW);
    ASSERT_EQ(SetTimer(main, 1, 100, nullptr), 1u);
    vl::headless::at(3'600'050ms, vl::headless::close());
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(ticks, 36'000);
    EXPECT_TRUE(exact);
}

TEST_F(WindowManagerTest, TimersInterleaveByDeadline)
{
    HWND hwnd = make_window();
    SetTimer(hwnd, 30, 30, nullptr);
    SetTimer(hwnd, 50, 50, nullptr);
    ASSERT_TRUE(run_until(Millis(305)));
    std::vector<std::pair<WPARAM, Millis>> got;
    for (const auto& m : logged(hwnd, WM_TIMER))
        got.emplace_back(m.wParam, m.at);
    // Multiples of 30 and of 50 up to 300; at 150 and 300 both are due, the
    // one set first goes first.
    const std::vector<std::pair<WPARAM, Millis>> expected{
        {30, 30ms},  {50, 50ms},  {30, 60ms},  {30, 90ms},  {50, 100ms}, {30, 120ms}, {30, 150ms}, {50, 150ms},
        {30, 180ms}, {50, 200ms}, {30, 210ms}, {30, 240ms}, {50, 250ms}, {30, 270ms}, {30, 300ms}, {50, 300ms},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(WindowManagerTest, SetTimerAndKillTimerRules)
{
    HWND hwnd = make_window();
    EXPECT_EQ(SetTimer(hwnd, 5, 100, nullptr), 5u);
    EXPECT_EQ(SetTimer(hwnd, 0, 100, nullptr), 1u);  // id 0 still reads as success
    EXPECT_EQ(vl::headless::timer_count(hwnd), 2u);
    EXPECT_TRUE(KillTimer(hwnd, 0));
    EXPECT_FALSE(KillTimer(hwnd, 0));
    EXPECT_FALSE(KillTimer(hwnd, 6));
    EXPECT_FALSE(KillTimer(nullptr, 5));  // the window's timer is not the thread's

    // Setting it again restarts its period from now.
    ASSERT_TRUE(run_until(60ms));
    SetTimer(hwnd, 5, 100, nullptr);
    ASSERT_TRUE(run_until(200ms));
    auto ticks = logged(hwnd, WM_TIMER);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].at, 160ms);

    // Periods below the shortest are lengthened to it.
    KillTimer(hwnd, 5);
    vl::headless::start_message_log();
    SetTimer(hwnd, 7, 0, nullptr);
    ASSERT_TRUE(run_until(vl::headless::now() + 35ms));
    EXPECT_EQ(logged(hwnd, WM_TIMER).size(), 3u);

    // Thread timers get ids of their own, distinct and never 0.
    const UINT_PTR a = SetTimer(nullptr, 0, 100, nullptr);
    const UINT_PTR b = SetTimer(nullptr, 0, 100, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

int g_callbacks = 0;

void CALLBACK count_callback(HWND, UINT msg, UINT_PTR, DWORD)
{
    if (msg == WM_TIMER)
        ++g_callbacks;
}

TEST_F(WindowManagerTest, ATimerWithACallbackCallsItInsteadOfTheProcedure)
{
    HWND hwnd = make_window();
    g_callbacks = 0;
    ASSERT_EQ(SetTimer(hwnd, 3, 100, count_callback), 3u);
    ASSERT_TRUE(run_until(450ms));
    EXPECT_EQ(g_callbacks, 4);
    EXPECT_TRUE(logged(hwnd, WM_TIMER).empty());

    // A posted WM_TIMER naming a function that is no timer's callback goes
    // to the window procedure; the function is not called.
    MSG forged{};
    forged.hwnd = hwnd;
    forged.message = WM_TIMER;
    forged.wParam = 4;
    forged.lParam = reinterpret_cast<LPARAM>(count_callback);
    DispatchMessageA(&forged);
    EXPECT_EQ(g_callbacks, 4);
    EXPECT_EQ(logged(hwnd, WM_TIMER).size(), 1u);

    g_callbacks = 0;
    KillTimer(hwnd, 3);
    ASSERT_NE(SetTimer(nullptr, 0, 100, count_callback), 0u);
    ASSERT_TRUE(run_until(vl::headless::now() + 250ms));
    EXPECT_EQ(g_callbacks, 2);
}

// A back end whose waits come back late by a set amount: where a real
// machine's wake-ups would scatter, the deadlines asked for must not.
class LateClock final : public vl::Backend {
public:
    TimePoint late{};  // how late each blocking wait returns
    TimePoint clock{};
    std::vector<TimePoint> deadlines;  // every blocking wait's deadline
    int waits_without_deadline = 0;

    TimePoint now() override { return clock; }
    std::optional<vl::Event> wait_event(std::optional<TimePoint> deadline) override
    {
        if (!deadline) {
            ++waits_without_deadline;
            return std::nullopt;
        }
        if (*deadline > clock) {
            deadlines.push_back(*deadline);
            clock = *deadline + late;
        }
        return std::nullopt;
    }
};

class TimerClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto b = std::make_unique<LateClock>();
        clock_ = b.get();
        vl::set_backend(std::move(b));
    }
    void TearDown() override { vl::set_backend(nullptr); }

    // Takes n ticks of a 100 ms thread timer; returns the times they were taken.
    std::vector<TimePoint> take_ticks(int n)
    {
        std::vector<TimePoint> at;
        MSG msg;
        while (static_cast<int>(at.size()) < n) {
            if (!GetMessageA(&msg, nullptr, 0, 0))
                break;
            if (msg.message == WM_TIMER)
                at.push_back(clock_->clock);
        }
        return at;
    }

    LateClock* clock_ = nullptr;
};

TEST_F(TimerClockTest, LateWakeUpsDoNotDriftTheDeadlines)
{
    clock_->late = std::chrono::milliseconds(7);
    ASSERT_NE(SetTimer(nullptr, 0, 100, nullptr), 0u);
    take_ticks(50);
    ASSERT_EQ(clock_->deadlines.size(), 50u);
    for (std::size_t i = 0; i < clock_->deadlines.size(); ++i)
        EXPECT_EQ(clock_->deadlines[i], std::chrono::milliseconds(100 * (i + 1))) << i;
    // One blocking wait per tick: nothing polls in between.
    EXPECT_EQ(clock_->waits_without_deadline, 0);
}

struct MissedDeadlineCase {
    int late_ms;
    int next_deadline_ms;  // after the tick for 100 ms, taken late
};

class TimerMissedDeadline : public TimerClockTest, public ::testing::WithParamInterface<MissedDeadlineCase> {};

TEST_P(TimerMissedDeadline, IsSkippedNotBurst)
{
    const MissedDeadlineCase& c = GetParam();
    clock_->late = std::chrono::milliseconds(c.late_ms);
    SetTimer(nullptr, 0, 100, nullptr);
    const auto at = take_ticks(2);
    ASSERT_EQ(clock_->deadlines.size(), 2u) << c.late_ms;
    EXPECT_EQ(clock_->deadlines[0], std::chrono::milliseconds(100)) << c.late_ms;
    EXPECT_EQ(clock_->deadlines[1], std::chrono::milliseconds(c.next_deadline_ms)) << c.late_ms;
    EXPECT_EQ(at[0], std::chrono::milliseconds(100 + c.late_ms)) << c.late_ms;
}

INSTANTIATE_TEST_SUITE_P(TimerClockTest, TimerMissedDeadline,
                         ::testing::Values(MissedDeadlineCase{0, 200}, MissedDeadlineCase{50, 200},
                                           MissedDeadlineCase{99, 200}, MissedDeadlineCase{100, 300},
                                           MissedDeadlineCase{250, 400}, MissedDeadlineCase{1000, 1200}),
                         [](const auto& info) { return std::to_string(info.param.late_ms) + "msLate"; });

TEST_F(TimerClockTest, ABusyThreadGetsOneTickNotABacklog)
{
    SetTimer(nullptr, 0, 100, nullptr);
    // The thread was busy for over a second: one tick is waiting, not ten.
    clock_->clock = std::chrono::milliseconds(1050);
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_TRUE(clock_->deadlines.empty());
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    ASSERT_EQ(clock_->deadlines.size(), 1u);
    EXPECT_EQ(clock_->deadlines[0], std::chrono::milliseconds(1100));
}

}  // namespace
}  // namespace wm_test
