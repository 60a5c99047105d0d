// Missing pictures: which boxes, in which order; ticks while a box waits draw
// nothing and still step the animation, which goes on from there; the
// program runs on and ends normally.
#include "app_fixture.h"

namespace app_test {
namespace {

struct MissingCase {
    const char* name;
    std::set<int> missing;
    std::vector<const char*> boxes;
};

const MissingCase kMissingCases[] = {
    {"None", {}, {}},
    {"FrameStrip", {IDB_FRAME_STRIP}, {kBoxText101}},
    {"FrameMask", {IDB_FRAME_MASK}, {}},
    {"Backdrop", {IDB_BACKDROP}, {kBoxText103}},
    {"StripAndBackdrop", {IDB_FRAME_STRIP, IDB_BACKDROP}, {kBoxText101, kBoxText103}},
    {"AllThree", {IDB_FRAME_STRIP, IDB_FRAME_MASK, IDB_BACKDROP}, {kBoxText101, kBoxText103}},
};

constexpr Millis kAnswerAfter = 550ms;

class MissingPictures : public AppTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPictures, ShowTheirBoxesAndTheProgramRunsOn)
{
    const MissingCase& c = GetParam();
    make_module(c.missing);
    headless::answer_boxes_after(kAnswerAfter);

    // What the ticks inside the boxes do, and what the program does once
    // they are answered.
    const Millis shown_at = kAnswerAfter * static_cast<int>(c.boxes.size());
    std::vector<Offsets> offsets_at_ticks;
    std::vector<diag::ObjectCounts> objects_at_box_ticks;
    std::size_t presents_at_show = 99;
    bool drew_during_boxes = false;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message == WM_TIMER) {
            offsets_at_ticks.push_back(current_offsets());
            if (m.at < shown_at) {
                objects_at_box_ticks.push_back(diag::live_objects());
                drew_during_boxes = drew_during_boxes || headless::native_window(m.hwnd)->presents != 0;
            }
        }
        if (m.message == WM_SHOWWINDOW)
            presents_at_show = headless::native_window(m.hwnd)->presents;
    };
    const Millis close_at = shown_at + 2050ms;
    // A tick due at the moment a box is answered or the window closed
    // comes after that input.
    auto ticks_before = [](Millis t) { return static_cast<std::size_t>((t - 1ms) / 100ms); };
    headless::at(close_at, headless::close());
    EXPECT_EQ(run(), 0) << c.name;

    const auto boxes = headless::boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size()) << c.name;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, c.boxes[i]) << c.name << " box " << i;
        EXPECT_EQ(boxes[i].caption, "Error") << c.name << " box " << i;
        EXPECT_EQ(boxes[i].owner, main_) << c.name << " box " << i;
        EXPECT_EQ(boxes[i].shown, kAnswerAfter * static_cast<int>(i)) << c.name << " box " << i;
        EXPECT_FALSE(boxes[i].open) << c.name << " box " << i;
    }

    // One step per tick from the first on, across the boxes, without a restart.
    const std::size_t ticks = offsets_at_ticks.size();
    EXPECT_EQ(ticks, ticks_before(close_at)) << c.name;
    for (std::size_t i = 0; i < ticks; ++i)
        ASSERT_EQ(offsets_at_ticks[i], after_steps(static_cast<int>(i))) << c.name << " tick " << i;

    // Ticks in a box made no object and drew nothing anywhere.
    EXPECT_EQ(objects_at_box_ticks.size(), c.boxes.empty() ? 0 : ticks_before(shown_at)) << c.name;
    for (const auto& o : objects_at_box_ticks)
        EXPECT_EQ(o, objects_at_box_ticks.front()) << c.name;
    EXPECT_FALSE(drew_during_boxes) << c.name;
    EXPECT_EQ(presents_at_show, 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AppTest, MissingPictures, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the backdrop missing, its blit draws from the 1 x 1 black bitmap a
// memory DC starts with: a backdrop that is white but for its top-left pixel
// (which reaches the client only at offset 0). The five ticks inside the box step the animation, and the
// first frame on screen is the sixth step's, over a back buffer nothing has
// cleared since it was made at the window's size (black).
TEST_F(AppTest, AfterTheBoxTheAnimationGoesOnFromTheStepsItTook)
{
    make_module({IDB_BACKDROP});
    headless::answer_boxes_after(kAnswerAfter);
    auto expected_without_backdrop = [&](Offsets o, std::uint32_t d0) {
        scene::Sources s = sources_;
        std::ranges::fill(s.backdrop.rgb, scene::kWhite);
        s.backdrop.at(0, 0) = scene::kBlack;
        const Offsets d = o.drawn();
        return scene::expected_window(s, 304, 711, d.frameY, d.backdropX, d0, scene::Picture(304, 711, scene::kWhite));
    };
    int tick = 0;
    std::vector<int> checked;
    watch_ = [&](const headless::LoggedMessage& m) {
        if (m.message != WM_TIMER)
            return;
        // Before tick k runs, the window shows tick k-1's frame; ticks 0 to 4
        // ran inside the box, tick 5 was the first on screen.
        if (tick >= 6) {
            const std::uint32_t d0 = tick == 6 ? scene::kBlack : scene::kWhite;
            EXPECT_EQ(window().rgb, expected_without_backdrop(after_steps(tick - 1), d0).rgb) << "tick " << tick - 1;
            checked.push_back(tick - 1);
        }
        ++tick;
    };
    headless::at(1950ms, headless::close());
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checked, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

}  // namespace
}  // namespace app_test
