// Setting and killing a window's timer and a thread timer among many
// others: the cost should not grow with their number (the complexity line
// of the report; a list scanned each time shows as O(N)).
#include <benchmark/benchmark.h>

#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/win32.h"

namespace {

void BM_SetTimerAmong(benchmark::State& state)
{
    vl::headless::install();
    const HWND hwnd = vl::headless::create_test_window(100, 100);
    const auto n = static_cast<UINT_PTR>(state.range(0));
    for (UINT_PTR id = 1; id <= n; ++id)
        SetTimer(hwnd, id, 1000, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SetTimer(hwnd, n + 1, 1000, nullptr));
        const UINT_PTR thread_timer = SetTimer(nullptr, 0, 1000, nullptr);
        KillTimer(hwnd, n + 1);
        KillTimer(nullptr, thread_timer);
    }
    state.SetComplexityN(state.range(0));
    vl::headless::install();
}

BENCHMARK(BM_SetTimerAmong)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

}  // namespace
