// The real pictures, loaded from the program's own resource table, composed by
// the real animator: every pixel of a full cycle of states checked against the
// committed .bmp files, decoded by the tests' own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "scene_fixture.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

test_support::BmpFile read_asset_bmp(const std::string& name)
{
    return test_support::BmpFile(std::string(VL_SOURCE_DIR) + "/res/" + name);
}

class RealSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vl::headless::install();
        scene::release_scene();
        module_ = vl::register_module(vl_program_resources());
        scene::load_scene_bitmaps(module_);
        ASSERT_EQ(strip_.width, 320);
        ASSERT_EQ(mask_.height, 1400);
        ASSERT_EQ(backdrop_.width, 600);
    }

    void TearDown() override
    {
        scene::release_scene();
        vl::unregister_module(module_);
    }

    const test_support::BmpFile strip_ = read_asset_bmp("frame_strip.bmp");
    const test_support::BmpFile mask_ = read_asset_bmp("frame_mask.bmp");
    const test_support::BmpFile backdrop_ = read_asset_bmp("backdrop.bmp");
    HMODULE module_ = nullptr;
};

// At the window's default client size, every state of the 105-tick cycle:
// over the backdrop's rows the figure shows as drawn, the backdrop shows where
// both pictures are empty, and the outline ring darkens what lies under it;
// below them, the following frames of the strip stand as they are.
TEST_F(RealSceneTest, EveryStateOfTheCycleShowsFigureOverBackdrop)
{
    const int cw = 304, ch = 711;
    HWND hwnd = vl::headless::create_test_window(cw, ch);
    InitBackBuffer(&g_backBuffer, hwnd);
    ResizeBackBuffer(&g_backBuffer);
    OnAnimationTick();  // the first tick composes over a new bitmap

    for (int tick = 2; tick <= 106; ++tick) {
        const int frameY = 200 * ((tick - 1) % 7);
        const int backdropX = 20 * ((tick - 1) % 15);
        OnAnimationTick();
        const auto px = vl::headless::window_pixels(hwnd);
        ASSERT_TRUE(px.has_value());
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const std::uint32_t got = px->at(x, y) & kWhite;
                std::uint32_t want = kWhite;
                if (y + frameY < 1400) {
                    const std::uint32_t f = strip_.rgb(x, y + frameY);
                    const bool figure = mask_.index(x, y + frameY) == 0;
                    want = f;
                    if (!figure && y < 200)
                        want = f & backdrop_.rgb(x + backdropX, y);
                }
                ASSERT_EQ(got, want) << "tick " << tick << ", pixel (" << x << ", " << y << ")";
            }
    }
    DestroyWindow(hwnd);
}

}  // namespace
