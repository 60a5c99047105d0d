// What the generator draws: the five assets of the program, in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace gen {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr int kFrameCount = 7;
inline constexpr int kBackdropWidth = 600;
inline constexpr int kBackdropHeight = 200;
inline constexpr int kBackdropPeriod = 304;
inline constexpr std::uint32_t kSampleRate = 22050;
inline constexpr int kSampleCount = 29319;

// The rectangle every figure must stay inside, within its frame (inclusive).
inline constexpr int kFigureTop = 38;
inline constexpr int kFigureBottom = 145;
inline constexpr int kFigureLeft = 26;
inline constexpr int kFigureRight = 262;

struct Strip {
    Image pixels;              // 320 x 1400, frame 0 on top, white around the figures
    std::vector<bool> figure;  // the same size: true where the mask is black
    // How the figures were drawn, for tools/art_check.py: the part each pixel
    // belongs to (0 none, 1 far hind, 2 far fore, 3 tail, 4 body, 5 tongue,
    // 6 ear, 7 near hind, 8 near fore), and one line a
    // frame of the skeleton (see describe_skeleton in dog.cpp).
    Image parts;
    std::vector<std::string> skeleton;
};

Palette strip_palette();
Palette backdrop_palette();

Strip draw_strip();
Image draw_backdrop();
std::vector<std::uint8_t> synthesize_loop();
Image draw_icon();  // 32 x 32, indices into the standard 16 colours

// The icon theme's sizes, each drawn for its size.
inline constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
RgbaImage draw_theme_icon(int size);

}  // namespace gen
