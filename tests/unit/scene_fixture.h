// Synthetic pictures in the program's layouts, an independent model of what a
// tick must show, and a fixture that runs the real render/ code over them on
// the headless back end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "render/animator.h"
#include "render/back_buffer.h"
#include "vl/headless.h"
#include "vl/testing.h"
#include "vl/resources.h"

namespace scene {

inline constexpr int kStripWidth = 320;
inline constexpr int kStripHeight = 1400;
inline constexpr int kBackdropWidth = 600;
inline constexpr int kBackdropHeight = 200;
inline constexpr int kPresentWidth = 600;
inline constexpr int kPresentHeight = 1400;

inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;

// A picture as 0xRRGGBB values, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    Picture(int w, int h, std::uint32_t fill) : width(w), height(h), rgb(std::size_t(w) * h, fill) {}
    std::uint32_t& at(int x, int y) { return rgb[std::size_t(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

// The three source pictures, each pixel distinct enough that a wrong offset,
// a wrong raster operation or a wrong row shows.
struct Sources {
    Picture backdrop{kBackdropWidth, kBackdropHeight, kWhite};
    Picture strip{kStripWidth, kStripHeight, kWhite};
    Picture mask{kStripWidth, kStripHeight, kWhite};  // black = figure
};

Sources make_sources();

// Packed DIBs as the resource compiler stores them: 24 bits for colour
// pictures, 1 bit (black entry first) for the mask.
std::vector<std::byte> pack_dib24(const Picture& p);
std::vector<std::byte> pack_dib1(const Picture& p);

// What the window shows after one tick drawn with (frameY, backdropX) into a
// client of cw x ch, over a back buffer holding `d0` everywhere and a window
// that held `before`. Written from the composition rule, not from the code.
Picture expected_window(const Sources& s, int cw, int ch, int frameY, int backdropX, std::uint32_t d0,
                        const Picture& before);

// The window's client area as it is now.
Picture read_window(HWND hwnd);

// Loads bitmaps 101, 102 and 103 of `module` into the animator's handles, as
// window creation does.
void load_scene_bitmaps(HMODULE module);

// Frees the back buffer's objects and the three bitmaps, and zeroes the
// program's globals, so the next test starts as the program does.
void release_scene();

// A scene module with bitmaps 101, 102 and 103 loaded through LoadBitmapA,
// and a window of the given client size whose back buffer is set up as the
// window procedure does it. Resets the program's globals around each test.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window and runs what creation and the first size change do.
    void open_window(int cw, int ch);

    Sources sources_ = make_sources();
    std::vector<std::byte> backdrop_dib_;
    std::vector<std::byte> strip_dib_;
    std::vector<std::byte> mask_dib_;
    std::vector<vl::ResourceEntry> entries_;
    HMODULE module_ = nullptr;
    HWND hwnd_ = nullptr;
};

}  // namespace scene
