/*
 * Passes the pixels to libpng straight from memory, which needs Rgba to be exactly four bytes in
 * r, g, b, a order, and turns a failure into an exception with libpng's message.
 */
#include "png_file.h"

#include <png.h>

#include <stdexcept>

namespace icons {

void write_png(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    static_assert(sizeof(Rgba) == 4);
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

}  // namespace icons
