// The real pictures, loaded from the program's own resource table, composed by
// the real animator: every pixel of a full cycle of states checked against the
// committed .bmp files, decoded here on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // top row first
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Reads a palettised BMP file (8 or 1 bits, bottom-up), as the assets are stored.
Image read_bmp(const std::string& name)
{
    std::ifstream in(std::string(VL_SOURCE_DIR) + "/res/" + name, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    Image img;
    if (b.size() < 54)
        return img;
    const std::size_t dib = 14;
    img.width = int(le32(b, dib + 4));
    img.height = int(le32(b, dib + 8));
    const int bits = b[dib + 14];
    const std::size_t palette = dib + 40;
    const std::size_t pixels = le32(b, 10);
    const std::size_t stride = ((std::size_t(img.width) * bits + 31) / 32) * 4;
    img.rgb.resize(std::size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y) {
        const std::size_t row = pixels + std::size_t(img.height - 1 - y) * stride;
        for (int x = 0; x < img.width; ++x) {
            const unsigned index = bits == 8 ? b[row + x] : (b[row + x / 8] >> (7 - x % 8)) & 1;
            const std::size_t e = palette + 4 * index;
            img.rgb[std::size_t(y) * img.width + x] = (b[e + 2] << 16) | (b[e + 1] << 8) | b[e];
        }
    }
    return img;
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

    const Image strip_ = read_bmp("frame_strip.bmp");
    const Image mask_ = read_bmp("frame_mask.bmp");
    const Image backdrop_ = read_bmp("backdrop.bmp");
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
                    const std::uint32_t f = strip_.at(x, y + frameY);
                    const bool figure = mask_.at(x, y + frameY) == 0;
                    want = f;
                    if (!figure && y < 200)
                        want = f & backdrop_.at(x + backdropX, y);
                }
                ASSERT_EQ(got, want) << "tick " << tick << ", pixel (" << x << ", " << y << ")";
            }
    }
    DestroyWindow(hwnd);
}

}  // namespace
