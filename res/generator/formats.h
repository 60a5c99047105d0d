// The stored forms of the program's assets, as files on disk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image.h"

namespace gen {

using Bytes = std::vector<std::uint8_t>;

// BITMAPFILEHEADER + BITMAPINFOHEADER + a full 256-entry colour table + rows, bottom-up.
Bytes encode_bmp8(const Image& image, const Palette& palette);

// The same for a 1-bit picture: `black` marks the pixels whose bit is 0 (colour-table
// entry 0, black); every other pixel gets a 1 bit (entry 1, white).
Bytes encode_bmp1(int width, int height, const std::vector<bool>& black);

// RIFF WAVE with "fmt " (16-byte PCM), "fact" and "data" chunks, 8-bit mono, and
// the pad byte an odd data chunk needs.
Bytes encode_wav8(std::span<const std::uint8_t> samples, std::uint32_t rate);

// An .ico file with one 32x32 4-bit image in the standard 16-colour palette,
// its AND mask all zero (every pixel opaque). `pixels` are palette indices 0..15.
Bytes encode_ico16(const Image& pixels);

// A PNG file: 8-bit RGBA, not interlaced, the same bytes on every machine.
Bytes encode_png(const RgbaImage& image);

}  // namespace gen
