// Reader for RIFF WAVE files holding PCM, as a sound resource stores them:
// the whole file, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vl {

inline constexpr std::uint16_t kWaveFormatPcm = 1;

struct Wave {
    std::uint16_t channels = 0;
    std::uint32_t samples_per_second = 0;
    std::uint16_t bits_per_sample = 0;          // 8 (unsigned) or 16 (signed)
    std::uint16_t block_align = 0;              // bytes per frame: one sample of every channel
    std::optional<std::uint32_t> fact_samples;  // the "fact" chunk's count, if there is one
    // The "data" chunk's samples, cut to whole frames; the pad byte of an odd
    // chunk is not part of it.
    std::span<const std::byte> samples;

    std::size_t frames() const { return block_align == 0 ? 0 : samples.size() / block_align; }
};

// Parses a RIFF WAVE file, walking its chunks within the RIFF size. Empty when
// the data is truncated or inconsistent, or holds anything but 8- or 16-bit
// PCM with one or two channels.
std::optional<Wave> read_wave(std::span<const std::byte> file);

}  // namespace vl
