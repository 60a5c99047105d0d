// Pictures as the generator draws them: 8-bit palette indices, top row first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gen {

struct Rgb {
    std::uint8_t r, g, b;
};

// 256 entries: a 6x6x6 cube (entry 36r + 6g + b) followed by 40 whites.
using Palette = std::array<Rgb, 256>;

struct Levels {
    std::array<std::uint8_t, 6> r, g, b;
};

Palette make_cube_palette(const Levels& levels);

// Index of the cube entry with these level numbers, each 0..5.
constexpr std::uint8_t cube(int r, int g, int b)
{
    return static_cast<std::uint8_t>(36 * r + 6 * g + b);
}

inline constexpr std::uint8_t kCubeWhite = cube(5, 5, 5);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, top row first

    Image() = default;
    Image(int w, int h, std::uint8_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void set(int x, int y, std::uint8_t v)
    {
        if (contains(x, y))
            at(x, y) = v;
    }
};

// A picture in full colour with straight alpha, top row first.
struct Rgba {
    std::uint8_t r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Stipples and noise that must tile: a hash of integer coordinates, stable
// across compilers and platforms (no std:: distributions, whose output is
// implementation-defined).
constexpr std::uint32_t hash2(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// A small seeded generator for the sound's noise.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double signed_unit() { return static_cast<double>(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

private:
    std::uint64_t state_;
};

}  // namespace gen
