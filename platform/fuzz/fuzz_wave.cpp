// RIFF files from anywhere: the WAVE reader must accept or refuse them
// without reading outside the buffer, and what it accepts must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data),
                                       reinterpret_cast<const std::byte*>(data) + size);
    const std::optional<vl::Wave> w = vl::read_wave(bytes);
    if (!w)
        return 0;

    const auto* first = bytes.data();
    const auto* last = bytes.data() + bytes.size();
    if (w->samples.data() < first || w->samples.data() + w->samples.size() > last)
        std::abort();
    if (w->block_align != w->channels * (w->bits_per_sample / 8) || w->samples.size() % w->block_align != 0)
        std::abort();
    volatile unsigned sum = 0;
    for (std::byte b : w->samples)
        sum = sum + std::to_integer<unsigned>(b);
    return 0;
}
