// The running program: every WM_TIMER is one step; every WM_SIZE rebuilds
// the back buffer, and after a resize the client is white until the next
// tick; an hour of ticks still composes exact frames with nothing growing.
#include "app_fixture.h"

namespace app_test {
namespace {

HWND g_target = nullptr;

// Posts the window a WM_TIMER with an id of its own, as any sender might.
void CALLBACK post_foreign_tick(HWND, UINT, UINT_PTR, DWORD)
{
    PostMessageA(g_target, WM_TIMER, 99, 0);
}

TEST_F(AppTest, EveryTimerMessageIsOneStepWhateverItsId)
{
    g_target = nullptr;
    watch_ = [](const headless::LoggedMessage& m) {
        if (m.message == WM_CREATE)
            g_target = m.hwnd;
    };
    ASSERT_NE(SetTimer(nullptr, 0, 250, post_foreign_tick), 0u);
    headless::at(2050ms, headless::close());
    EXPECT_EQ(run(), 0);

    std::size_t own = 0;
    std::size_t foreign = 0;
    for (const auto& t : logged(WM_TIMER))
        (t.wParam == 1 ? own : foreign) += 1;
    EXPECT_EQ(own, 20u);
    EXPECT_EQ(foreign, 8u);
    EXPECT_EQ(current_offsets(), after_steps(28));
}

TEST_F(AppTest, EverySizeChangeRebuildsTheBackBufferAndWhitensTheClient)
{
    make_module();
    struct Step {
        Millis at;
        headless::UserAction action;
        WPARAM kind;
        int cw, ch;
    };
    // Each change comes half-way between two ticks.
    const Step steps[] = {
        {1050ms, headless::resize(400, 500), SIZE_RESTORED, 400, 500},
        {2050ms, headless::minimize(), SIZE_MINIMIZED, 0, 0},
        {3050ms, headless::restore(), SIZE_RESTORED, 400, 500},
        {4050ms, headless::maximize(), SIZE_MAXIMIZED, 1904, 1001},
        {5050ms, headless::restore(), SIZE_RESTORED, 400, 500},
        {6050ms, headless::resize(304, 711), SIZE_RESTORED, 304, 711},
    };
    for (const Step& s : steps)
        headless::at(s.at, s.action);
    // The screen loses the picture at each size once, between two ticks.
    for (const Millis at : {1550ms, 3550ms, 4550ms, 6550ms})
        headless::at(at, headless::expose());
    headless::at(7050ms, headless::close());

    struct AfterSize {
        HBITMAP back = nullptr;
        std::optional<diag::BitmapInfo> info;
        RECT rc{};
        diag::ObjectCounts objects;
    };
    std::vector<AfterSize> after_sizes;
    struct AtTick {
        Millis at;
        scene::Picture window{0, 0, 0};
        scene::Picture presented{0, 0, 0};
        Offsets offsets;
    };
    std::vector<AtTick> ticks;
    bool last_was_size = false;
    watch_ = [&](const headless::LoggedMessage& m) {
        // The state a WM_SIZE left is there when the next message comes.
        if (last_was_size) {
            after_sizes.push_back(AfterSize{g_backBuffer.hbmBack, diag::bitmap_info(g_backBuffer.hbmBack),
                                            g_backBuffer.rcClient, diag::live_objects()});
        }
        last_was_size = m.message == WM_SIZE;
        if (m.message == WM_TIMER)
            ticks.push_back(AtTick{m.at, window(), presented(), current_offsets()});
    };
    EXPECT_EQ(run(), 0);

    // The first WM_SIZE comes with the first show; then one for each change.
    const auto sizes = logged(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1 + std::size(steps));
    ASSERT_EQ(after_sizes.size(), sizes.size());
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const Step& s = steps[i - 1];
        const AfterSize& a = after_sizes[i];
        const std::string name = "after the change at " + std::to_string(s.at.count()) + " ms";
        EXPECT_EQ(sizes[i].wParam, s.kind) << name;
        EXPECT_EQ(sizes[i].lParam, MAKELPARAM(s.cw, s.ch)) << name;
        EXPECT_EQ(a.rc.right, s.cw) << name;
        EXPECT_EQ(a.rc.bottom, s.ch) << name;
        if (s.cw == 0) {
            EXPECT_EQ(a.back, diag::default_bitmap()) << name;
        } else {
            EXPECT_NE(a.back, after_sizes[i - 1].back) << name;
            ASSERT_TRUE(a.info) << name;
            EXPECT_EQ(a.info->width, s.cw) << name;
            EXPECT_EQ(a.info->height, s.ch) << name;
            // The old bitmap went: one back-buffer bitmap and the three pictures.
            EXPECT_EQ(a.objects.bitmaps, baseline_.bitmaps + 4) << name;
        }
    }

    // The screen takes only what a present names, and at each tick shows
    // what the window holds: a present that named too little would show.
    for (const AtTick& t : ticks) {
        if (t.window.width == 0)
            continue;
        EXPECT_EQ(t.presented.width, t.window.width) << "tick at " << t.at.count() << " ms";
        EXPECT_TRUE(t.presented.rgb == t.window.rgb) << "tick at " << t.at.count() << " ms";
    }

    for (const Step& s : steps) {
        if (s.cw == 0)
            continue;
        const std::string name = "change at " + std::to_string(s.at.count()) + " ms";
        // Ticks at s.at + 50 (the first after the change) and s.at + 150.
        auto first = std::ranges::find_if(ticks, [&](const AtTick& t) { return t.at > s.at; });
        ASSERT_NE(first, ticks.end()) << name;
        ASSERT_NE(first + 1, ticks.end()) << name;
        // Until that tick the client is white, on screen too.
        EXPECT_EQ(first->window.width, s.cw) << name;
        EXPECT_TRUE(all_white(first->window)) << name;
        EXPECT_TRUE(all_white(first->presented)) << name;
        // That tick composes over the new bitmap, which nothing has cleared;
        // the next one over a white page.
        const Offsets drawn_first = first->offsets;
        EXPECT_EQ((first + 1)->window.rgb, expected(drawn_first, s.cw, s.ch, scene::kBlack).rgb) << name;
        ASSERT_NE(first + 2, ticks.end()) << name;
        EXPECT_EQ((first + 2)->window.rgb, expected((first + 1)->offsets, s.cw, s.ch, scene::kWhite).rgb) << name;
    }
}

// While another window covers all of it the screen is shown nothing and the
// ticks go on; when it shows again, the screen has that moment's frame at
// once, at whatever size it now has, and the window read while covered holds
// the frame of its tick. Closing it while covered ends it as usual.
TEST_F(AppTest, ACoveredWindowShowsTheFrameOfTheMomentWhenItShowsAgain)
{
    make_module();
    struct Span {
        Millis from, to;
    };
    const Span covers[] = {{1050ms, 2550ms}, {3050ms, 3850ms}, {4050ms, 4550ms}};
    for (const Span& c : covers) {
        headless::at(c.from, headless::cover());
        if (c.to < 4500ms)
            headless::at(c.to, headless::expose());
    }
    headless::at(3250ms, headless::resize(400, 500));  // sized while covered
    headless::at(4550ms, headless::close());           // closed while covered
    const Millis kReadAt = 1800ms;

    struct AtTick {
        Millis at;
        int cw = 0, ch = 0;
        scene::Picture presented{0, 0, 0};
        std::optional<scene::Picture> window;
        Offsets offsets;
    };
    std::vector<AtTick> ticks;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message != WM_TIMER)
            return;
        RECT rc{};
        GetClientRect(main_, &rc);
        ticks.push_back(AtTick{m.at, rc.right, rc.bottom, presented(), std::nullopt, current_offsets()});
        if (m.at == kReadAt)
            ticks.back().window = window();
    };
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(ticks.size(), 45u);
    EXPECT_EQ(current_offsets(), after_steps(45));

    const auto covered = [&](Millis at) {
        return std::ranges::any_of(covers, [&](const Span& c) { return c.from < at && at < c.to; });
    };
    bool read = false;
    for (std::size_t i = 2; i < ticks.size(); ++i) {
        const AtTick& t = ticks[i];
        const std::string name = "tick at " + std::to_string(t.at.count()) + " ms";
        // The frame the last tick drew, over the white page the one before left.
        const bool same_size = ticks[i - 2].cw == t.cw && ticks[i - 1].cw == t.cw;
        const scene::Picture frame = expected(ticks[i - 1].offsets, t.cw, t.ch, scene::kWhite);
        if (t.window) {
            read = true;
            EXPECT_TRUE(t.window->rgb == frame.rgb) << name;
        }
        if (covered(t.at) && covered(ticks[i - 1].at)) {
            EXPECT_TRUE(t.presented.rgb == ticks[i - 1].presented.rgb) << name << ": the screen took a covered frame";
        } else if (same_size) {
            EXPECT_EQ(t.presented.width, t.cw) << name;
            EXPECT_TRUE(t.presented.rgb == frame.rgb) << name;
        }
    }
    EXPECT_TRUE(read);
}

TEST_F(AppTest, AnHourOfTicksComposesExactFramesWithNothingGrowing)
{
    constexpr int kTicks = 36'000;
    headless::install(headless::Options{});  // no copy of every presented frame
    make_module();
    int tick = 0;
    int checked = 0;
    int mismatched = 0;
    std::optional<diag::ObjectCounts> steady;
    bool grew = false;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message != WM_TIMER)
            return;
        if (tick == 2)
            steady = diag::live_objects();
        // Every 997th tick (so the check meets every pose and offset), and
        // the last: the window shows the previous tick's frame exactly.
        if (tick >= 2 && (tick % 997 == 0 || tick == kTicks - 1)) {
            ++checked;
            if (window().rgb != expected(after_steps(tick - 1), 304, 711, scene::kWhite).rgb)
                ++mismatched;
            grew = grew || diag::live_objects() != *steady;
        }
        ++tick;
    };
    headless::at(Millis(100 * kTicks + 50), headless::close());
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tick, kTicks);
    EXPECT_EQ(headless::now(), Millis(100 * kTicks + 50));
    EXPECT_EQ(checked, kTicks / 997 + 1);
    EXPECT_EQ(mismatched, 0);
    ASSERT_TRUE(steady);
    EXPECT_FALSE(grew);
    // One back-buffer bitmap besides the three pictures, all along.
    EXPECT_EQ(steady->bitmaps, baseline_.bitmaps + 4);
}

}  // namespace
}  // namespace app_test
