// Whole-pixel scaling on a high-density desktop: the factor taken from what the
// desktop says of its scale, and a row of program pixels made into a row of
// blocks. Plain code, no SDL, so the unit tests check it without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vl::sdl {

// The largest whole number not above `scale`, and 1 below 2: pixel art shown
// at 1.5 would have columns of two widths. Nonsense (NaN, negative, huge) is 1
// or held to kMaxFactor.
constexpr int kMaxFactor = 8;
int whole_factor(double scale);

// The scale the X resource database `resources` (as in the root window's
// RESOURCE_MANAGER) gives through Xft.dpi, where 96 dots an inch is 1; nullopt
// when it has no usable Xft.dpi.
std::optional<double> xft_scale(std::string_view resources);

// GDK_SCALE's value as a whole factor, nullopt when unset or not a positive
// whole number (GTK ignores such a value too).
std::optional<int> gdk_scale(const char* value);

// Writes `n` pixels of `from`, each repeated `k` times, to `to` (n * k pixels).
void enlarge_row(const std::uint32_t* from, int n, int k, std::uint32_t* to);

// The sizes of the desktop's icon theme the package installs the icon in
// (VL_THEME_ICON_SIZES, res/assets.cmake): what a desktop at any scale picks
// from.
constexpr int kIconThemeSizes[] = {VL_THEME_ICON_SIZES};

struct SizedIcon {
    int size = 0;
    std::vector<std::uint32_t> pixels;  // size x size, top row first
};

// A square icon of `size` x `size` pixels at each of `sizes` that whole
// factors reach, without mixing colours: the icon itself, each k x k block
// of it as the pixel under the block's middle, or the icon or one of those
// smaller sizes enlarged k times. Sizes none of these give are left out.
std::vector<SizedIcon> icon_sizes(std::span<const std::uint32_t> pixels, int size, std::span<const int> sizes);

}  // namespace vl::sdl
