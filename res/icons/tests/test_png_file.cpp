// A written PNG reads back, through libpng's own reader, as the very pixels written.
#include "png_file.h"

#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sends a small picture through a temporary file and compares size and pixels; a second test tries
// an unusable path.
TEST(WritePng, ReadsBackAsWritten)
{
    icons::Picture p(3, 2);
    p.at(0, 0) = {255, 0, 0, 255};
    // Green under zero alpha would come back as 0 if colours were premultiplied.
    p.at(1, 0) = {0, 255, 0, 0};
    p.at(2, 0) = {0, 0, 255, 128};
    p.at(0, 1) = {1, 2, 3, 255};
    p.at(1, 1) = {250, 251, 252, 255};
    p.at(2, 1) = {0, 0, 0, 255};
    char path[] = "/tmp/vl-icon-XXXXXX.png";
    // The 4 is the length of ".png"; the X's are replaced in place, so path must be writable.
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    icons::write_png(path, p);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path)) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Set after the header read, which fills in the file's own format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<icons::Rgba> back(6);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << image.message;
    std::remove(path);
    EXPECT_EQ(back, p.pixels);
}

TEST(WritePng, ThrowsWhenTheFileCannotBeMade)
{
    EXPECT_THROW(icons::write_png("/nonexistent-folder/icon.png", icons::Picture(1, 1)), std::runtime_error);
}

}  // namespace
