#include "mm/ding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "formats/wave.h"

namespace vl {
namespace {

constexpr int kDingRate = 22050;
constexpr int kDingSamples = kDingRate * 2 / 5;  // 0.4 s, an even count: no pad byte

void put16(std::vector<std::byte>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::byte>(v & 0xFF));
    b.push_back(static_cast<std::byte>((v >> 8) & 0xFF));
}

void put32(std::vector<std::byte>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put_tag(std::vector<std::byte>& b, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::byte>(tag[i]));
}

// A struck bell: two partials an octave apart, a 3 ms attack so the start does
// not click, an exponential decay, and a short fade so it ends on exact silence.
std::vector<std::byte> make_ding()
{
    std::vector<std::byte> file;
    put_tag(file, "RIFF");
    put32(file, 4 + 8 + 16 + 8 + kDingSamples);
    put_tag(file, "WAVE");
    put_tag(file, "fmt ");
    put32(file, 16);
    put16(file, kWaveFormatPcm);
    put16(file, 1);
    put32(file, kDingRate);
    put32(file, kDingRate);
    put16(file, 1);
    put16(file, 8);
    put_tag(file, "data");
    put32(file, kDingSamples);

    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr int kFade = kDingRate / 50;
    for (int i = 0; i < kDingSamples; ++i) {
        const double t = static_cast<double>(i) / kDingRate;
        double envelope = std::min(1.0, t / 0.003) * std::exp(-t / 0.08);
        if (i >= kDingSamples - kFade)
            envelope *= static_cast<double>(kDingSamples - 1 - i) / kFade;
        const double tone = 0.65 * std::sin(kTwoPi * 1318.5 * t) + 0.25 * std::sin(kTwoPi * 2637.0 * t);
        const long v = 128 + std::lround(127.0 * envelope * tone);
        file.push_back(static_cast<std::byte>(std::clamp(v, 0L, 255L)));
    }
    return file;
}

}  // namespace

std::span<const std::byte> default_sound_file()
{
    static const std::vector<std::byte> ding = make_ding();
    return ding;
}

}  // namespace vl
