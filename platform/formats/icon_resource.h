// Reader for icon resources: the RT_GROUP_ICON directory, which lists the
// images by size and depth and names each image's RT_ICON id, and the RT_ICON
// image itself, a DIB whose height counts its colour image and AND mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vl/win32.h"

namespace vl {

struct IconDirEntry {
    std::int32_t width = 0;  // 1 to 256 (a stored 0 means 256)
    std::int32_t height = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t bytes = 0;  // size of the image resource
    std::uint16_t id = 0;     // its RT_ICON id
};

// The entries of a GRPICONDIR; empty when the data is truncated, is not an
// icon directory, or lists no image.
std::optional<std::vector<IconDirEntry>> read_icon_group(std::span<const std::byte> group);

// The entry closest to `size` pixels square, the deeper one on a tie.
// `entries` must not be empty.
const IconDirEntry& choose_icon(std::span<const IconDirEntry> entries, std::int32_t size);

// A picture for a window icon: top row first, pixels 0xAARRGGBB.
struct IconPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// Decodes an RT_ICON image: 1, 4 or 8 bits through its colour table, or 24 or
// 32 bits, with the AND mask making pixels transparent (a 32-bit image with
// any alpha uses that instead). Empty for truncated or inconsistent data.
std::optional<IconPicture> read_icon_image(std::span<const std::byte> image);

}  // namespace vl
