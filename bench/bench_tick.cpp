// One animation tick on a headless window, against a memcpy/memset baseline
// that moves the bytes the tick's five passes read and write, and against the
// one-pass floor. After the runs it prints tick time / baseline time and
// tick time / floor time for each client size.
//
// The baseline, per tick, with the tick's own clipped rectangles and offsets:
//   backdrop AND   -> memcpy of the backdrop's rows into the back buffer
//   mask AND-NOT   -> memset of the back buffer's rows (its 1-bit source is
//                     1/32 of the traffic and is left out)
//   strip AND-NOT  -> memcpy of the strip's rows into the back buffer
//   present        -> memcpy of the back buffer's rows into the window
//   clear          -> memset of the whole back buffer
// It reads no destination, so it is a lower bound on what the tick moves.
//
// The one-pass floor does the tick's work as it shows on screen, in one pass
// over the part of the window the present copies: each pixel is the backdrop
// (white where the backdrop's view ends), then the mask and the strip over
// it, worked out in registers and written once. Nothing is left in a back
// buffer, so no program that must keep one readable can go below it.
//
// The changed-pixels floor does the one-pass floor's work over the tick's
// own pictures, but writes a vector of pixels only where the window does not
// hold it already: the least a tick that writes only what changed can do.
//
// BM_PresentedTick is the tick as the running program has it, each tick
// presented; its third argument 1 empties the caches before each tick, as
// the time between the running program's ticks does.
//
// BM_CoveredTick is the same tick while another window covers all of the
// program's.
//
// BM_PresentedBytes runs the program's own pictures through the 105 states
// of the cycle at three client sizes, each tick presented, and counts the
// bytes the presents name against the bytes of the pixels that changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program_scene.h"
#include "program_teardown.h"
#include "render/animator.h"
#include "render/back_buffer.h"
#include "vl/diagnostics.h"
#include "vl/headless.h"
#include "vl/resources.h"
#include "vl/testing.h"

namespace {

constexpr int kStripWidth = 320;
constexpr int kStripHeight = 1400;
constexpr int kBackdropWidth = 600;
constexpr int kBackdropHeight = 200;
constexpr int kPresentWidth = 600;
constexpr int kPresentHeight = 1400;

void Fill(HDC hdc, int l, int t, int r, int b, int stock)
{
    const RECT rc{l, t, r, b};
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(stock));
}

// Frees the back buffer, the pictures and the window.
void EndBackBuffer(HWND hwnd)
{
    test_support::release_back_buffer();
    test_support::release_pictures();
    DestroyWindow(hwnd);
}

// What one tick covers in a cw x ch client at offsets (srcX, srcY): the
// backdrop, the strip and the present, each clipped to the client and to its
// source.
struct TickExtents {
    int srcX, srcY;
    int bw, bh;  // backdrop
    int sw, sh;  // strip
    int pw, ph;  // present
};

TickExtents ExtentsAt(int cw, int ch, int srcX, int srcY)
{
    return {srcX,
            srcY,
            std::min(cw, kBackdropWidth - srcX),
            std::min(ch, kBackdropHeight),
            std::min(cw, kStripWidth),
            std::min(ch, kStripHeight - srcY),
            std::min(cw, kPresentWidth),
            std::min(ch, kPresentHeight)};
}

// The extents of the n-th tick of the cycle: 15 backdrop offsets by 7 frames.
TickExtents ExtentsOfTick(int cw, int ch, int n)
{
    return ExtentsAt(cw, ch, 20 * (n % 15), 200 * (n % 7));
}

// Synthetic pictures in the program's layouts: grey bands and blocks on
// white, and a mask with a black figure in each frame.
struct Pictures {
    HWND hwnd = nullptr;

    explicit Pictures(int cw, int ch)
    {
        // A screen that allows the largest client measured.
        vl::headless::install({.work_area = RECT{0, 0, 2560, 1600}});
        hwnd = vl::headless::create_test_window(cw, ch);
        const HDC hdcWindow = GetDC(hwnd);
        const HDC hdc = CreateCompatibleDC(hdcWindow);
        g_hbmFrames = CreateCompatibleBitmap(hdcWindow, kStripWidth, kStripHeight);
        g_hbmBackdrop = CreateCompatibleBitmap(hdcWindow, kBackdropWidth, kBackdropHeight);
        g_hbmFrameMask = CreateCompatibleBitmap(hdc, kStripWidth, kStripHeight);  // mono: the DC holds mono

        HGDIOBJ prev = SelectObject(hdc, g_hbmFrames);
        Fill(hdc, 0, 0, kStripWidth, kStripHeight, WHITE_BRUSH);
        for (int f = 0; f < 7; ++f)
            Fill(hdc, 60 + 10 * f, 200 * f + 40, 260, 200 * f + 160, f % 2 ? GRAY_BRUSH : DKGRAY_BRUSH);
        SelectObject(hdc, g_hbmFrameMask);
        Fill(hdc, 0, 0, kStripWidth, kStripHeight, WHITE_BRUSH);
        for (int f = 0; f < 7; ++f)
            Fill(hdc, 60 + 10 * f, 200 * f + 40, 260, 200 * f + 160, BLACK_BRUSH);
        SelectObject(hdc, g_hbmBackdrop);
        Fill(hdc, 0, 0, kBackdropWidth, kBackdropHeight, WHITE_BRUSH);
        for (int x = 0; x < kBackdropWidth; x += 38)
            Fill(hdc, x, 60, x + 12, 190, LTGRAY_BRUSH);
        SelectObject(hdc, prev);
        DeleteDC(hdc);

        test_support::start_back_buffer(hwnd);
    }

    ~Pictures() { EndBackBuffer(hwnd); }
};

// Bytes one tick reads and writes over its extents.
std::int64_t TickBytes(int cw, int ch, const TickExtents& e)
{
    const std::int64_t bw = e.bw, bh = e.bh, sw = e.sw, sh = e.sh, pw = e.pw, ph = e.ph;
    return bw * bh * 4 * 3                    // backdrop: read S and D, write D
           + sw * sh * (4 * 2) + sw * sh / 8  // mask
           + sw * sh * 4 * 3                  // strip
           + pw * ph * 4 * 2                  // present
           + std::int64_t{cw} * ch * 4;       // clear
}

void BM_Tick(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    Pictures pictures(cw, ch);
    OnAnimationTick();  // the first tick after a size change draws over an uncleared buffer
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const int srcX = g_backdropX > 280 ? 0 : g_backdropX;
        const int srcY = g_frameY > 1300 ? 0 : g_frameY;
        OnAnimationTick();
        bytes += TickBytes(cw, ch, ExtentsAt(cw, ch, srcX, srcY));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}

void BM_Baseline(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> backdrop(std::size_t{kBackdropWidth} * kBackdropHeight, 0x00C0C0C0u);
    std::vector<std::uint32_t> strip(std::size_t{kStripWidth} * kStripHeight, 0x00808080u);
    std::vector<std::uint32_t> back(std::size_t(cw) * ch, 0xFFFFFFFFu);
    std::vector<std::uint32_t> window(std::size_t(cw) * ch, 0xFFFFFFFFu);
    std::int64_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const TickExtents e = ExtentsOfTick(cw, ch, n++);
        for (int y = 0; y < e.bh; ++y)
            std::memcpy(&back[std::size_t(y) * cw], &backdrop[std::size_t(y) * kBackdropWidth + e.srcX], e.bw * 4u);
        for (int y = 0; y < e.sh; ++y)
            std::memset(&back[std::size_t(y) * cw], 0, e.sw * 4u);
        for (int y = 0; y < e.sh; ++y)
            std::memcpy(&back[std::size_t(y) * cw], &strip[std::size_t(e.srcY + y) * kStripWidth], e.sw * 4u);
        for (int y = 0; y < e.ph; ++y)
            std::memcpy(&window[std::size_t(y) * cw], &back[std::size_t(y) * cw], e.pw * 4u);
        std::memset(back.data(), 0xFF, back.size() * 4);
        benchmark::DoNotOptimize(back.data());
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
        bytes += TickBytes(cw, ch, e);
    }
    state.SetBytesProcessed(bytes);
}

// Pixels the floor reads and writes over a tick's extents: the sources once
// and the window once.
std::int64_t FloorBytes(const TickExtents& e)
{
    const std::int64_t bw = e.bw, bh = e.bh, sw = e.sw, sh = e.sh, pw = e.pw, ph = e.ph;
    return bw * bh * 4 + sw * sh * 4 + sw * sh / 8 + pw * ph * 4;
}

typedef std::uint32_t V8 __attribute__((vector_size(32)));

// The tick's result where backdrop `b`, mask `m` (1 bit a pixel) and strip
// `s` all reach: the mask AND-NOT over the backdrop, then the strip AND-NOT
// over that. Composed8 works out the eight pixels from x (a multiple of 8),
// Composed1 the one at x.
[[gnu::always_inline]] inline void Composed8(const std::uint32_t* b, const std::uint32_t* s, const std::uint8_t* m,
                                             int x, V8& out)
{
    const V8 bitOf = {128, 64, 32, 16, 8, 4, 2, 1};
    V8 d, sv;
    std::memcpy(&d, b + x, sizeof d);
    std::memcpy(&sv, s + x, sizeof sv);
    const std::uint32_t byte = m[x >> 3];
    const V8 mbit = (V8{byte, byte, byte, byte, byte, byte, byte, byte} & bitOf) != 0;
    d = mbit & ~d;
    out = sv & ~d;
}

[[gnu::always_inline]] inline std::uint32_t Composed1(const std::uint32_t* b, const std::uint32_t* s,
                                                      const std::uint8_t* m, int x)
{
    const std::uint32_t mbit = 0u - ((m[x >> 3] >> (7 - (x & 7))) & 1u);
    return s[x] & ~(mbit & ~b[x]);
}

// One row of the floor: the first `both` pixels have backdrop and strip,
// then up to `only` pixels one of the two (strip: strip pixels, backdrop:
// backdrop pixels), then white to `width`.
[[gnu::always_inline]] inline void FloorRow(std::uint32_t* out, const std::uint32_t* b, const std::uint32_t* s,
                                            const std::uint8_t* m, int both, int only, bool onlyStrip, int width)
{
    int x = 0;
    for (; x + 8 <= both; x += 8) {
        V8 d;
        Composed8(b, s, m, x, d);
        std::memcpy(out + x, &d, sizeof d);
    }
    for (; x < both; ++x)
        out[x] = Composed1(b, s, m, x);
    const std::uint32_t* rest = onlyStrip ? s : b;
    std::memcpy(out + x, rest + x, std::size_t(only - x) * 4u);
    for (x = only; x < width; ++x)
        out[x] = 0xFFFFFFFFu;
}

// One row of the changed-pixels floor: FloorRow's pixels, each vector of
// them written only where the window does not hold it already.
[[gnu::always_inline]] inline void ChangedRow(std::uint32_t* out, const std::uint32_t* b, const std::uint32_t* s,
                                              const std::uint8_t* m, int both, int only, bool onlyStrip, int width)
{
    auto put = [out](int x, const V8& d) {
        V8 w;
        std::memcpy(&w, out + x, sizeof w);
        const V8 differ = d != w;
        std::uint32_t any = 0;
        for (int k = 0; k < 8; ++k)
            any |= differ[k];
        if (any != 0)
            std::memcpy(out + x, &d, sizeof d);
    };
    int x = 0;
    for (; x + 8 <= both; x += 8) {
        V8 d;
        Composed8(b, s, m, x, d);
        put(x, d);
    }
    for (; x < both; ++x) {
        const std::uint32_t v = Composed1(b, s, m, x);
        if (out[x] != v)
            out[x] = v;
    }
    const std::uint32_t* rest = onlyStrip ? s : b;
    for (; x + 8 <= only; x += 8) {
        V8 d;
        std::memcpy(&d, rest + x, sizeof d);
        put(x, d);
    }
    for (; x < only; ++x)
        if (out[x] != rest[x])
            out[x] = rest[x];
    const V8 white = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    for (; x + 8 <= width; x += 8)
        put(x, white);
    for (; x < width; ++x)
        if (out[x] != 0xFFFFFFFFu)
            out[x] = 0xFFFFFFFFu;
}

// What the floors read: the backdrop and the strip 32 bits a pixel, the
// strip's mask 1 bit a pixel.
constexpr int kMaskStride = kStripWidth / 8;

struct FloorSources {
    std::vector<std::uint32_t> backdrop, strip;
    std::vector<std::uint8_t> mask;
};

// A floor's pass: `Row` over each row the present copies, given how much of
// it the backdrop and the strip cover.
template <auto Row>
[[gnu::always_inline]] inline void FloorRows(std::uint32_t* window, int cw, const FloorSources& src,
                                             const TickExtents& e)
{
    const std::uint32_t* backdrop = src.backdrop.data();
    const std::uint32_t* strip = src.strip.data();
    const std::uint8_t* mask = src.mask.data();
    for (int y = 0; y < e.ph; ++y) {
        const int bx = y < e.bh ? e.bw : 0;                               // backdrop columns in this row
        const int sx = y < e.sh ? e.sw : 0;                               // strip columns in this row
        const std::size_t sy = std::size_t(e.srcY + (y < e.sh ? y : 0));  // the strip's row
        Row(window + std::size_t(y) * cw, backdrop + std::size_t(y < e.bh ? y : 0) * kBackdropWidth + e.srcX,
            strip + sy * kStripWidth, mask + sy * kMaskStride, std::min(bx, sx), std::max(bx, sx), sx > bx, e.pw);
    }
}

// Each pass built for the machine's baseline and, on x86-64, for AVX2 too,
// taken when the processor has it.
using FloorPassFn = void (*)(std::uint32_t*, int, const FloorSources&, const TickExtents&);

void FloorPass(std::uint32_t* window, int cw, const FloorSources& src, const TickExtents& e)
{
    FloorRows<FloorRow>(window, cw, src, e);
}

void ChangedPass(std::uint32_t* window, int cw, const FloorSources& src, const TickExtents& e)
{
    FloorRows<ChangedRow>(window, cw, src, e);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void FloorPassAvx2(std::uint32_t* window, int cw, const FloorSources& src, const TickExtents& e)
{
    FloorRows<FloorRow>(window, cw, src, e);
}

[[gnu::target("avx2")]] void ChangedPassAvx2(std::uint32_t* window, int cw, const FloorSources& src,
                                             const TickExtents& e)
{
    FloorRows<ChangedRow>(window, cw, src, e);
}

FloorPassFn WidestPass(FloorPassFn baseline, FloorPassFn avx2)
{
    return __builtin_cpu_supports("avx2") ? avx2 : baseline;
}
#define VL_WIDEST_PASS(name) WidestPass(name, name##Avx2)
#else
#define VL_WIDEST_PASS(name) name
#endif

// Runs a floor's pass through the cycle's ticks into a white cw x ch window.
void RunFloor(benchmark::State& state, int cw, int ch, const FloorSources& src, FloorPassFn pass)
{
    std::vector<std::uint32_t> window(std::size_t(cw) * ch, 0xFFFFFFFFu);
    std::int64_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const TickExtents e = ExtentsOfTick(cw, ch, n++);
        pass(window.data(), cw, src, e);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
        bytes += FloorBytes(e);
    }
    state.SetBytesProcessed(bytes);
}

void BM_OnePassFloor(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    const FloorSources src{std::vector<std::uint32_t>(std::size_t{kBackdropWidth} * kBackdropHeight, 0x00C0C0C0u),
                           std::vector<std::uint32_t>(std::size_t{kStripWidth} * kStripHeight, 0x00808080u),
                           std::vector<std::uint8_t>(std::size_t{kMaskStride} * kStripHeight, 0x0Fu)};
    RunFloor(state, cw, ch, src, VL_WIDEST_PASS(FloorPass));
}

// The floor that writes only what changes: the one-pass floor's work over
// the tick's own pictures (whose states differ), each vector written only
// where the window holds something else.
void BM_ChangedPixelsFloor(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    FloorSources src;
    src.mask.assign(std::size_t{kMaskStride} * kStripHeight, 0);
    {
        Pictures pictures(cw, ch);
        src.backdrop = vl::diagnostics::bitmap_pixels(g_hbmBackdrop);
        src.strip = vl::diagnostics::bitmap_pixels(g_hbmFrames);
        const std::vector<std::uint32_t> bits = vl::diagnostics::bitmap_pixels(g_hbmFrameMask);
        for (int y = 0; y < kStripHeight; ++y)
            for (int x = 0; x < kStripWidth; ++x)
                if (bits[std::size_t(y) * kStripWidth + x] != 0)
                    src.mask[std::size_t(y) * kMaskStride + x / 8] |= std::uint8_t(0x80u >> (x % 8));
    }
    RunFloor(state, cw, ch, src, VL_WIDEST_PASS(ChangedPass));
}

// The program's own pictures, loaded from its resources, and a back buffer
// for a headless window that lends its client pixels, as the running
// program's window does.
struct ProgramPictures {
    HMODULE module = nullptr;
    HWND hwnd = nullptr;

    ProgramPictures(int cw, int ch)
    {
        vl::headless::install({.work_area = RECT{0, 0, 3840, 2160}, .lend_client_buffers = true});
        module = vl::register_module(vl_program_resources());
        test_support::load_pictures(module);
        hwnd = vl::headless::create_test_window(cw, ch);
        test_support::start_back_buffer(hwnd);
    }
    ~ProgramPictures()
    {
        EndBackBuffer(hwnd);
        vl::unregister_module(module);
    }
    ProgramPictures(const ProgramPictures&) = delete;
    ProgramPictures& operator=(const ProgramPictures&) = delete;
};

void BM_PresentedBytes(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    const ProgramPictures pictures(cw, ch);
    const HWND hwnd = pictures.hwnd;
    OnAnimationTick();
    OnAnimationTick();
    test_support::present_drawn();
    auto grab = [&](std::vector<std::uint32_t>& out) {
        const auto px = vl::headless::window_pixels(hwnd);
        out.resize(std::size_t(cw) * ch);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                out[std::size_t(y) * cw + x] = px->at(x, y);
    };
    std::vector<std::uint32_t> before, after;
    double changed = 0, named = 0, rects = 0;
    int ticks = 0;
    for (auto _ : state) {
        for (int k = 0; k < 105; ++k, ++ticks) {
            grab(before);
            const std::size_t presents = vl::headless::native_window(hwnd)->presents;
            OnAnimationTick();
            test_support::present_drawn();
            grab(after);
            for (std::size_t i = 0; i < after.size(); ++i)
                changed += after[i] != before[i] ? 1 : 0;
            const auto nw = vl::headless::native_window(hwnd);
            if (nw->presents == presents)
                continue;
            for (const RECT& r : nw->last_changed)
                named += double(r.right - r.left) * (r.bottom - r.top);
            rects += double(nw->last_changed.size());
        }
    }
    state.counters["changed_bytes_per_tick"] = 4 * changed / ticks;
    state.counters["named_bytes_per_tick"] = 4 * named / ticks;
    state.counters["named_per_changed"] = changed > 0 ? named / changed : 0;
    state.counters["rects_per_tick"] = rects / ticks;
}

// Writes more memory than the caches hold, as the 100 ms between two of the
// running program's ticks leave them: what a tick reads comes from memory.
void EmptyCaches()
{
    static std::vector<unsigned char> s_junk(std::size_t{64} << 20);
    for (std::size_t i = 0; i < s_junk.size(); i += 64)
        ++s_junk[i];
    benchmark::DoNotOptimize(s_junk.data());
}

// Ticks and their presenting, timed; with range(2) the caches are emptied
// before each (not timed).
void TimeTicks(benchmark::State& state)
{
    const bool cold = state.range(2) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EmptyCaches();
            state.ResumeTiming();
        }
        OnAnimationTick();
        test_support::present_drawn();
    }
}

// A tick as the running program has it: the program's own pictures, and
// each tick presented, so that the changed region is gathered afresh.
void BM_PresentedTick(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    const ProgramPictures pictures(cw, ch);  // what the ticks draw with, for the benchmark's life
    OnAnimationTick();
    test_support::present_drawn();
    TimeTicks(state);
}

// The same tick while another window covers all of the program's: what the
// running program pays for each tick nobody sees.
void BM_CoveredTick(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0));
    const int ch = static_cast<int>(state.range(1));
    const ProgramPictures pictures(cw, ch);
    OnAnimationTick();
    test_support::present_drawn();
    vl::headless::at(vl::headless::now(), vl::headless::cover());
    test_support::present_drawn();
    TimeTicks(state);
    if (!vl::headless::native_window(pictures.hwnd)->covered)
        state.SkipWithError("the window was never covered");
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({304, 711})->Args({1920, 1050})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Tick)->Apply(Sizes);
BENCHMARK(BM_Baseline)->Apply(Sizes);
BENCHMARK(BM_OnePassFloor)->Apply(Sizes);
BENCHMARK(BM_ChangedPixelsFloor)->Apply(Sizes);
BENCHMARK(BM_PresentedTick)->Args({304, 711, 0})->Args({1920, 1050, 0})->Unit(benchmark::kMicrosecond);
// Emptying the caches takes far longer than the tick: a fixed count keeps the run short.
BENCHMARK(BM_PresentedTick)->Args({304, 711, 1})->Args({1920, 1050, 1})->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoveredTick)->Args({304, 711, 0})->Args({1920, 1050, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoveredTick)->Args({304, 711, 1})->Args({1920, 1050, 1})->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentedBytes)
    ->Args({318, 725})
    ->Args({1280, 1005})
    ->Args({3840, 2141})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration (the fastest repetition) so the
// ratios can be printed once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string key = run.run_name.function_name + "|" + run.run_name.args;
            const double t = run.GetAdjustedRealTime();
            auto [it, fresh] = times_.emplace(key, t);
            if (!fresh)
                it->second = std::min(it->second, t);
        }
    }

    void PrintRatios() const
    {
        for (const auto& [key, tick] : times_) {
            if (key.rfind("BM_Tick|", 0) != 0)
                continue;
            const std::string args = key.substr(key.find('|') + 1);
            const std::pair<const char*, const char*> floors[] = {{"baseline", "BM_Baseline|"},
                                                                  {"one-pass floor", "BM_OnePassFloor|"},
                                                                  {"changed-pixels floor", "BM_ChangedPixelsFloor|"}};
            for (const auto& [against, name] : floors) {
                const auto base = times_.find(name + args);
                if (base == times_.end() || base->second <= 0)
                    continue;
                std::printf("tick / %s at %s: %.2f\n", against, args.c_str(), tick / base->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
