// The program from start to first frame, and its ends: the creation sequence
// in its order, the show command passed through, exit code 0 by every way of
// closing.
#include "app_fixture.h"

namespace app_test {
namespace {

TEST_F(AppTest, StartsTimerLoadsSoundsSetsUpThenShowsWhiteUntilTheFirstTick)
{
    struct AtShow {
        std::size_t timers = 0;
        diag::ObjectCounts objects;
        bool sound = false;
        bool back_buffer = false;
        bool hidden = false;
    } at_show;
    bool white_before_first_tick = false;
    std::size_t presents_before_first_tick = 0;
    bool first_tick = true;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message == WM_SHOWWINDOW) {
            at_show.timers = headless::timer_count(m.hwnd);
            at_show.objects = diag::live_objects();
            at_show.sound = headless::audio_open();
            at_show.back_buffer = g_backBuffer.hdcWindow != nullptr && g_backBuffer.hdcBack != nullptr;
            at_show.hidden = headless::native_window(m.hwnd)->shown == headless::Shown::Hidden;
        }
        if (m.message == WM_TIMER && first_tick) {
            first_tick = false;
            white_before_first_tick = all_white(window()) && all_white(presented());
            presents_before_first_tick = headless::native_window(m.hwnd)->presents;
        }
    };
    // The sound starts once the pictures are loaded, before the back buffer.
    std::optional<diag::ObjectCounts> at_sound;
    bool back_buffer_at_sound = true;
    headless::on_audio_open([&] {
        at_sound = diag::live_objects();
        back_buffer_at_sound = g_backBuffer.hdcWindow != nullptr;
    });
    headless::at(150ms, headless::close());
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(at_sound);
    EXPECT_EQ(at_sound->bitmaps, baseline_.bitmaps + 3);
    EXPECT_EQ(at_sound->window_dcs, baseline_.window_dcs);
    EXPECT_FALSE(back_buffer_at_sound);

    // Sent while created, shown and updated; then the loop's first tick.
    const std::vector<UINT> all = messages();
    ASSERT_GE(all.size(), 7u);
    const std::vector<UINT> start(all.begin(), all.begin() + 7);
    EXPECT_EQ(start,
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_PAINT, WM_ERASEBKGND, WM_TIMER}));
    const auto sizes = logged(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(304, 711));
    EXPECT_EQ(logged(WM_TIMER).at(0).at, 100ms);

    // By the time the window shows, creation has done all its work.
    EXPECT_EQ(at_show.timers, 1u);
    EXPECT_EQ(at_show.objects.bitmaps, baseline_.bitmaps + 3 + 1);  // three pictures and the back buffer
    EXPECT_EQ(at_show.objects.memory_dcs, baseline_.memory_dcs + 2);
    EXPECT_EQ(at_show.objects.window_dcs, baseline_.window_dcs + 1);
    EXPECT_TRUE(at_show.sound);
    EXPECT_TRUE(at_show.back_buffer);
    EXPECT_TRUE(at_show.hidden);

    EXPECT_TRUE(white_before_first_tick);
    EXPECT_EQ(presents_before_first_tick, 1u);  // the white page, once
    EXPECT_TRUE(headless::boxes().empty());
}

// A box during creation shows the order of the work before it: the timer is
// running (and ticking), the three loads are done, the sound has not started
// and the back buffer does not exist yet; the sound then starts after the box
// and before the back buffer.
struct CreationCase {
    const char* name;
    int missing;
    std::size_t loaded;
};

const CreationCase kCreationCases[] = {
    {"FrameStripMissing", IDB_FRAME_STRIP, 2},
    {"BackdropMissing", IDB_BACKDROP, 2},
};

class CreationWithABox : public AppTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationWithABox, RunsTimerLoadsBoxesSoundBackBufferInThatOrder)
{
    const CreationCase& c = GetParam();
    make_module({c.missing});
    struct AtBox {
        std::size_t timers = 0;
        diag::ObjectCounts objects;
        bool sound = true;
        bool back_buffer = true;
        bool hidden = false;
    } at_box;
    headless::on_box_shown([&](const headless::BoxRecord& box) {
        at_box.timers = headless::timer_count(box.owner);
        at_box.objects = diag::live_objects();
        at_box.sound = headless::audio_open();
        at_box.back_buffer = g_backBuffer.hdcWindow != nullptr;
        at_box.hidden = headless::native_window(box.owner)->shown == headless::Shown::Hidden;
    });
    // The sound starts after the box, before the back buffer is made.
    struct AtSound {
        bool box_answered = false;
        bool back_buffer = true;
    } at_sound;
    headless::on_audio_open([&] {
        const auto boxes = headless::boxes();
        at_sound.box_answered = boxes.size() == 1 && !boxes[0].open;
        at_sound.back_buffer = g_backBuffer.hdcWindow != nullptr;
    });
    headless::answer_boxes_after(350ms);
    headless::at(1000ms, headless::close());
    EXPECT_EQ(run(), 0) << c.missing;
    EXPECT_TRUE(at_sound.box_answered) << c.missing;
    EXPECT_FALSE(at_sound.back_buffer) << c.missing;

    ASSERT_EQ(headless::boxes().size(), 1u) << c.missing;
    EXPECT_EQ(headless::boxes()[0].owner, main_) << c.missing;
    EXPECT_EQ(at_box.timers, 1u) << c.missing;
    EXPECT_EQ(at_box.objects.bitmaps, baseline_.bitmaps + c.loaded) << c.missing;
    EXPECT_EQ(at_box.objects.memory_dcs, baseline_.memory_dcs) << c.missing;
    EXPECT_EQ(at_box.objects.window_dcs, baseline_.window_dcs) << c.missing;
    EXPECT_FALSE(at_box.sound) << c.missing;
    EXPECT_FALSE(at_box.back_buffer) << c.missing;
    EXPECT_TRUE(at_box.hidden) << c.missing;
    // The ticks during the box reached the window inside its WM_CREATE.
    std::size_t ticks_in_create = 0;
    for (const auto& t : logged(WM_TIMER))
        ticks_in_create += t.at <= 350ms ? 1 : 0;
    EXPECT_EQ(ticks_in_create, 3u) << c.missing;
    EXPECT_LT(logged(WM_TIMER).front().at, logged(WM_SHOWWINDOW).front().at) << c.missing;
}

INSTANTIATE_TEST_SUITE_P(AppTest, CreationWithABox, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShowCase {
    const char* name;
    int command;
    headless::Shown shown;
    WPARAM kind;
    int cw, ch;
};

const ShowCase kShowCases[] = {
    {"ShowDefault", SW_SHOWDEFAULT, headless::Shown::Normal, SIZE_RESTORED, 304, 711},
    {"ShowNormal", SW_SHOWNORMAL, headless::Shown::Normal, SIZE_RESTORED, 304, 711},
    {"ShowNoActivate", SW_SHOWNOACTIVATE, headless::Shown::Normal, SIZE_RESTORED, 304, 711},
    {"ShowMinimized", SW_SHOWMINIMIZED, headless::Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {"ShowMinNoActive", SW_SHOWMINNOACTIVE, headless::Shown::Minimized, SIZE_MINIMIZED, 0, 0},
    {"ShowMaximized", SW_SHOWMAXIMIZED, headless::Shown::Maximized, SIZE_MAXIMIZED, 1904, 1001},
};

class ShowCommand : public AppTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowCommand, IsPassedThrough)
{
    const ShowCase& c = GetParam();
    struct AtTick {
        headless::Shown shown = headless::Shown::Hidden;
        RECT rc{-1, -1, -1, -1};
        std::optional<diag::BitmapInfo> back;
        bool back_is_default = false;
    } at_tick;
    bool first = true;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message == WM_TIMER && first) {
            first = false;
            at_tick.shown = headless::native_window(m.hwnd)->shown;
            at_tick.rc = g_backBuffer.rcClient;
            at_tick.back = diag::bitmap_info(g_backBuffer.hbmBack);
            at_tick.back_is_default = g_backBuffer.hbmBack == diag::default_bitmap();
        }
    };
    headless::at(250ms, headless::close());
    EXPECT_EQ(run(c.command), 0) << c.command;

    const auto sizes = logged(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << c.command;
    EXPECT_EQ(sizes[0].wParam, c.kind) << c.command;
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(c.cw, c.ch)) << c.command;
    EXPECT_EQ(at_tick.shown, c.shown) << c.command;
    EXPECT_EQ(at_tick.rc.right, c.cw) << c.command;
    EXPECT_EQ(at_tick.rc.bottom, c.ch) << c.command;
    if (c.cw == 0) {
        // A 0 x 0 client leaves the back buffer the shared 1 x 1 bitmap.
        EXPECT_TRUE(at_tick.back_is_default) << c.command;
    } else {
        ASSERT_TRUE(at_tick.back) << c.command;
        EXPECT_EQ(at_tick.back->width, c.cw) << c.command;
        EXPECT_EQ(at_tick.back->height, c.ch) << c.command;
    }
}

INSTANTIATE_TEST_SUITE_P(AppTest, ShowCommand, ::testing::ValuesIn(kShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CloseStep {
    Millis at;
    headless::UserAction action;
};

struct CloseCase {
    const char* name;
    std::vector<CloseStep> steps;
    const char* command_line;
    std::size_t back_buffer_bitmaps;
};

// Closed between the ticks of 1000 and 1100 ms; a minimised window's
// back buffer holds the shared 1 x 1 bitmap, which is no object of its own.
const CloseCase kCloseCases[] = {
    {"CloseBox", {{1050ms, headless::close()}}, "", 1},
    {"AltF4", {{1050ms, headless::alt_f4()}}, "", 1},
    {"CloseBoxWhileMinimised", {{500ms, headless::minimize()}, {1050ms, headless::close()}}, "", 0},
    {"AltF4WhileMaximised", {{500ms, headless::maximize()}, {1050ms, headless::alt_f4()}}, "", 1},
    {"CloseBoxAfterAResize", {{500ms, headless::resize(500, 400)}, {1050ms, headless::close()}}, "", 1},
    {"CloseBoxWithArgumentsOnTheCommandLine", {{1050ms, headless::close()}}, "-x \"two words\" 3", 1},
};

class Closing : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, EveryWayEndsWithExitCodeZero)
{
    const CloseCase& c = GetParam();
    for (const CloseStep& s : c.steps)
        headless::at(s.at, s.action);
    EXPECT_EQ(run(SW_SHOWDEFAULT, c.command_line), 0) << c.name;

    const auto all = messages();
    const auto destroy = std::ranges::find(all, static_cast<UINT>(WM_DESTROY));
    ASSERT_NE(destroy, all.end()) << c.name;
    EXPECT_EQ(std::vector<UINT>(destroy, all.end()), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY})) << c.name;
    EXPECT_EQ(logged(WM_SYSCOMMAND).at(0).wParam, static_cast<WPARAM>(SC_CLOSE)) << c.name;
    EXPECT_EQ(logged(WM_TIMER).size(), 10u) << c.name;
    EXPECT_FALSE(headless::native_window(main_)) << c.name;
    // The pictures are given back; the back buffer stays to the end of
    // the process, and the window's DC went with the window.
    EXPECT_EQ(diag::live_objects().bitmaps, baseline_.bitmaps + c.back_buffer_bitmaps) << c.name;
    EXPECT_EQ(diag::live_objects().window_dcs, baseline_.window_dcs) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AppTest, Closing, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app_test
