#include "formats/wave.h"

#include "base/bytes.h"

namespace vl {
namespace {

constexpr std::uint64_t kChunkHeader = 8;
constexpr std::uint32_t kPcmFormatSize = 16;
constexpr std::uint32_t kMaxSampleRate = 384000;

struct Format {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t block_align;
    std::uint16_t bits;
};

std::optional<Format> read_format(const ByteReader& in, std::uint64_t at, std::uint32_t size)
{
    if (size < kPcmFormatSize)
        return std::nullopt;
    const std::uint16_t tag = in.u16(at);
    const Format f{in.u16(at + 2), in.u32(at + 4), in.u16(at + 12), in.u16(at + 14)};
    const std::uint32_t avg_bytes = in.u32(at + 8);
    if (tag != kWaveFormatPcm)
        return std::nullopt;
    if (f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16))
        return std::nullopt;
    if (f.rate == 0 || f.rate > kMaxSampleRate)
        return std::nullopt;
    // For PCM the frame size and the byte rate follow from the rest; a file
    // that disagrees with itself is not guessed at.
    if (f.block_align != f.channels * (f.bits / 8) || avg_bytes != std::uint64_t{f.rate} * f.block_align)
        return std::nullopt;
    return f;
}

}  // namespace

std::optional<Wave> read_wave(std::span<const std::byte> file)
{
    const ByteReader in(file);
    if (!in.has(0, 12) || !in.tag_is(0, "RIFF") || !in.tag_is(8, "WAVE"))
        return std::nullopt;
    // The RIFF size counts everything after its own field; a file shorter
    // than that is truncated. Bytes past the form are not looked at.
    const std::uint64_t form_end = std::uint64_t{in.u32(4)} + 8;
    if (form_end < 12 || form_end > in.size())
        return std::nullopt;

    std::optional<Format> format;
    std::optional<std::uint32_t> fact;
    std::optional<std::span<const std::byte>> data;

    std::uint64_t at = 12;
    while (at < form_end) {
        if (form_end - at < kChunkHeader)
            return std::nullopt;
        const std::uint32_t size = in.u32(at + 4);
        const std::uint64_t body = at + kChunkHeader;
        if (size > form_end - body)
            return std::nullopt;

        if (in.tag_is(at, "fmt ")) {
            if (format || data)
                return std::nullopt;  // a second format, or one after the samples
            format = read_format(in, body, size);
            if (!format)
                return std::nullopt;
        } else if (in.tag_is(at, "fact")) {
            if (size < 4 || fact)
                return std::nullopt;
            fact = in.u32(body);
        } else if (in.tag_is(at, "data")) {
            if (!format || data)
                return std::nullopt;
            data = in.slice(body, size);
        }
        // Other chunks (LIST, cue, ...) are skipped.

        // An odd-sized chunk is followed by one pad byte. Some writers leave
        // it out after the last chunk; that much is tolerated.
        at = body + size;
        if (size % 2 != 0 && at < form_end)
            ++at;
    }
    if (!format || !data)
        return std::nullopt;

    Wave w;
    w.channels = format->channels;
    w.samples_per_second = format->rate;
    w.bits_per_sample = format->bits;
    w.block_align = format->block_align;
    w.fact_samples = fact;
    w.samples = data->first(data->size() - data->size() % w.block_align);
    return w;
}

}  // namespace vl
