// The frame animator and the back buffer, run over synthetic pictures and
// checked pixel for pixel against a model of the composition written apart
// from the code.
#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "vl/diagnostics.h"

namespace scene {
namespace {

::testing::AssertionResult SamePicture(const Picture& want, const Picture& got)
{
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure()
               << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (want.at(x, y) != got.at(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << got.at(x, y) << ", want " << want.at(x, y);
    return ::testing::AssertionSuccess();
}

using RenderTest = SceneTest;

// The offsets the next tick draws with: they wrap as the tick starts (the
// sequence test below pins where).
int NextFrameY()
{
    return g_frameY > 1300 ? 0 : g_frameY;
}

int NextBackdropX()
{
    return g_backdropX > 280 ? 0 : g_backdropX;
}

// Counting ticks from 1: which frame and backdrop column each draws with, and
// what it leaves for the next.
TEST_F(RenderTest, TicksDrawAndAdvanceTheOffsetsInSequence)
{
    struct Case {
        int tick;
        int drawFrameY, drawBackdropX;
        int leftFrameY, leftBackdropX;
    };
    const Case cases[] = {
        {1, 0, 0, 200, 20},     {2, 200, 20, 400, 40}, {7, 1200, 120, 1400, 140},   {8, 0, 140, 200, 160},
        {15, 0, 280, 200, 300}, {16, 200, 0, 400, 20}, {105, 1200, 280, 1400, 300}, {106, 0, 0, 200, 20},
    };
    open_window(304, 711);
    const Picture white(304, 711, kWhite);
    int tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tick " << c.tick);
        while (tick < c.tick) {
            OnAnimationTick();
            ++tick;
        }
        EXPECT_EQ(g_frameY, c.leftFrameY);
        EXPECT_EQ(g_backdropX, c.leftBackdropX);
        // The first tick after a size change composes over a new, all-black bitmap.
        const std::uint32_t d0 = c.tick == 1 ? kBlack : kWhite;
        EXPECT_TRUE(SamePicture(expected_window(sources_, 304, 711, c.drawFrameY, c.drawBackdropX, d0, white),
                                read_window(hwnd_)));
    }
}

// Clients narrower and wider than the strip and the backdrop, and taller than
// the strip: the first tick over the new bitmap, then the steady state.
struct ClientSize {
    int cw, ch;
};

class RenderClientSize : public SceneTest, public ::testing::WithParamInterface<ClientSize> {};

TEST_P(RenderClientSize, ComposesExactly)
{
    const ClientSize& s = GetParam();
    open_window(s.cw, s.ch);
    for (int tick = 1; tick <= 8; ++tick) {
        SCOPED_TRACE(::testing::Message() << "tick " << tick);
        const Picture before = read_window(hwnd_);
        const int frameY = NextFrameY(), backdropX = NextBackdropX();
        OnAnimationTick();
        const std::uint32_t d0 = tick == 1 ? kBlack : kWhite;
        EXPECT_TRUE(
            SamePicture(expected_window(sources_, s.cw, s.ch, frameY, backdropX, d0, before), read_window(hwnd_)));
    }
}

INSTANTIATE_TEST_SUITE_P(RenderTest, RenderClientSize,
                         ::testing::Values(ClientSize{304, 711}, ClientSize{320, 200}, ClientSize{1, 1},
                                           ClientSize{450, 320}, ClientSize{700, 260}, ClientSize{330, 1500}),
                         [](const auto& info) {
                             return std::to_string(info.param.cw) + "x" + std::to_string(info.param.ch);
                         });

// Pixels outside the 600 x 1400 the present copies are never touched.
TEST_F(RenderTest, LeavesTheClientBeyondThePresentedAreaAlone)
{
    open_window(640, 1440);
    OnAnimationTick();
    OnAnimationTick();
    const Picture got = read_window(hwnd_);
    for (int y = 0; y < 1440; ++y)
        for (int x = 0; x < 640; ++x)
            if (x >= kPresentWidth || y >= kPresentHeight) {
                ASSERT_EQ(got.at(x, y), kWhite) << "pixel (" << x << ", " << y << ")";
            }
}

// While a message box holds up window creation, ticks reach the animator
// before the back buffer exists: they draw nothing and still advance.
TEST_F(RenderTest, TickBeforeTheBackBufferDrawsNothingAndAdvances)
{
    const auto objects = vl::diagnostics::live_objects();
    for (int i = 0; i < 3; ++i)
        OnAnimationTick();
    EXPECT_EQ(g_frameY, 600);
    EXPECT_EQ(g_backdropX, 60);
    EXPECT_EQ(vl::diagnostics::live_objects(), objects);

    // The animation then goes on from where those ticks left it.
    open_window(304, 711);
    OnAnimationTick();
    const Picture white(304, 711, kWhite);
    EXPECT_TRUE(SamePicture(expected_window(sources_, 304, 711, 600, 60, kBlack, white), read_window(hwnd_)));
}

// Between ticks no source bitmap is left selected, the back buffer holds its
// bitmap, and that bitmap is white over the whole client.
TEST_F(RenderTest, TickLeavesSelectionsAsItFoundThemAndTheBackBufferWhite)
{
    open_window(304, 711);
    for (int tick = 0; tick < 3; ++tick) {
        OnAnimationTick();
        EXPECT_EQ(vl::diagnostics::selected_bitmap(g_backBuffer.hdcSource), vl::diagnostics::default_bitmap());
        EXPECT_EQ(vl::diagnostics::selected_bitmap(g_backBuffer.hdcBack), g_backBuffer.hbmBack);
        for (HBITMAP hbm : {g_hbmFrames, g_hbmFrameMask, g_hbmBackdrop})
            EXPECT_EQ(vl::diagnostics::dc_holding(hbm), nullptr);
        const auto pixels = vl::diagnostics::bitmap_pixels(g_backBuffer.hbmBack);
        ASSERT_EQ(pixels.size(), std::size_t(304) * 711);
        for (std::uint32_t p : pixels)
            ASSERT_EQ(p & kWhite, kWhite);
    }
}

// Maximised, minimised to 0 x 0 and restored, over and over: one back-buffer
// bitmap of the client size at a time, the DC's first bitmap kept, and the
// animation's offsets left alone by the size change.
TEST_F(RenderTest, EverySizeChangeLeavesOneBackBufferBitmapOfTheClientSize)
{
    namespace diag = vl::diagnostics;
    open_window(304, 711);
    OnAnimationTick();
    const HGDIOBJ hbmPrevBack = g_backBuffer.hbmPrevBack;
    const std::size_t bitmaps = diag::live_objects().bitmaps;
    const int commands[] = {SW_MAXIMIZE, SW_MINIMIZE, SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE, SW_RESTORE};
    for (int round = 0; round < 5; ++round)
        for (int cmd : commands) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", show command " << cmd);
            const HBITMAP old = g_backBuffer.hbmBack;
            const int frameY = g_frameY, backdropX = g_backdropX;
            ShowWindow(hwnd_, cmd);
            ResizeBackBuffer(&g_backBuffer);

            RECT rc{-1, -1, -1, -1};
            ASSERT_TRUE(GetClientRect(hwnd_, &rc));
            EXPECT_EQ(g_backBuffer.rcClient.left, 0);
            EXPECT_EQ(g_backBuffer.rcClient.top, 0);
            EXPECT_EQ(g_backBuffer.rcClient.right, rc.right);
            EXPECT_EQ(g_backBuffer.rcClient.bottom, rc.bottom);
            EXPECT_EQ(g_backBuffer.hbmPrevBack, hbmPrevBack);
            EXPECT_EQ(diag::selected_bitmap(g_backBuffer.hdcBack), g_backBuffer.hbmBack);
            EXPECT_EQ(g_frameY, frameY);
            EXPECT_EQ(g_backdropX, backdropX);
            if (old != diag::default_bitmap()) {
                EXPECT_FALSE(diag::bitmap_info(old).has_value()) << "the replaced bitmap is still alive";
            }

            if (rc.right > 0 && rc.bottom > 0) {
                const auto info = diag::bitmap_info(g_backBuffer.hbmBack);
                ASSERT_TRUE(info.has_value());
                EXPECT_EQ(info->width, rc.right);
                EXPECT_EQ(info->height, rc.bottom);
                EXPECT_EQ(info->bits_per_pixel, 32);
                EXPECT_EQ(diag::live_objects().bitmaps, bitmaps);
            } else {
                // A 0 x 0 client gets the shared default bitmap, which nobody owns.
                EXPECT_EQ(g_backBuffer.hbmBack, diag::default_bitmap());
                EXPECT_EQ(diag::live_objects().bitmaps, bitmaps - 1);
            }

            // The first tick composes over the new, black bitmap; the next is the steady state.
            for (std::uint32_t d0 : {kBlack, kWhite}) {
                const Picture before = read_window(hwnd_);
                const int fy = NextFrameY(), bx = NextBackdropX();
                OnAnimationTick();
                EXPECT_TRUE(SamePicture(expected_window(sources_, rc.right, rc.bottom, fy, bx, d0, before),
                                        read_window(hwnd_)));
            }
        }
}

}  // namespace
}  // namespace scene
