// Reads a PNG file's bytes with libpng, for the tests: straight RGBA, top row first.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace test_png {

// Four bytes a pixel, rows packed without padding: in a picture 3 wide, (1, 2) starts at byte (2 *
// 3 + 1) * 4 = 28.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

inline std::optional<Picture> decode(const std::vector<std::uint8_t>& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This call reads only the header, which gives the size the buffer needs before the pixels are
    // read.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Picture p{static_cast<int>(image.width), static_cast<int>(image.height),
              std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // Damaged pixel data shows up only here, and also yields nullopt rather than a half-filled
    // picture.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

}  // namespace test_png
