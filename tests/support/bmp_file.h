// An asset's bitmap file read as it is stored: BITMAPFILEHEADER, a 40-byte info header, the
// colour table and 8- or 1-bit rows bottom-up. The tests' own reader, apart from the program's
// loader and the generator's writer, so that each can be checked against the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

class BmpFile {
public:
    static constexpr std::size_t kFileHeader = 14;

    explicit BmpFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes.size() < kFileHeader + 40)
            return;  // no header: 0 x 0, which the callers' size checks catch
        width = static_cast<int>(u32(kFileHeader + 4));
        height = static_cast<int>(u32(kFileHeader + 8));
        bits = static_cast<int>(u16(kFileHeader + 14));
        pixels_ = u32(10);
        stride_ = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
        rgb_.reserve(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::array<int, 3> c = colour(index(x, y));
                rgb_.push_back(std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]));
            }
    }

    // The colour-table index of the pixel at (x, y), y counted from the top.
    int index(int x, int y) const
    {
        const std::size_t row = pixels_ + static_cast<std::size_t>(height - 1 - y) * stride_;
        if (bits == 8)
            return bytes.at(row + static_cast<std::size_t>(x));
        return bytes.at(row + static_cast<std::size_t>(x) / 8) >> (7 - x % 8) & 1;
    }
    // Entry i of the colour table as {red, green, blue}.
    std::array<int, 3> colour(int i) const
    {
        const std::size_t at = kFileHeader + 40 + 4 * static_cast<std::size_t>(i);
        return {bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)};
    }
    // The pixel at (x, y) as 0xRRGGBB.
    std::uint32_t rgb(int x, int y) const { return rgb_.at(static_cast<std::size_t>(y) * width + x); }
    // Every pixel as 0xRRGGBB, top row first.
    const std::vector<std::uint32_t>& rgb() const { return rgb_; }
    bool white(int x, int y) const { return rgb(x, y) == 0xFFFFFF; }

    std::uint32_t u16(std::size_t at) const { return bytes.at(at) | bytes.at(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }

    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    int bits = 0;

private:
    std::size_t pixels_ = 0;  // file offset of the bottom row
    std::size_t stride_ = 0;
    std::vector<std::uint32_t> rgb_;
};

}  // namespace test_support
