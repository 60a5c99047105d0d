// Icon resources from anywhere. The input is a 2-byte little-endian length,
// an RT_GROUP_ICON directory of that length, and the RT_ICON image after it.
// Both readers, and the look-up that ties them together, must accept or
// refuse without reading outside the buffers.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/icon_resource.h"
#include "user/icon_lookup.h"
#include "vl/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t group_size = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const auto* start = reinterpret_cast<const std::byte*>(data) + 2;
    // Separate exact-size copies, so an over-read of either shows.
    const std::vector<std::byte> group(start, start + group_size);
    const std::vector<std::byte> image(start + group_size, reinterpret_cast<const std::byte*>(data) + size);

    if (const auto entries = vl::read_icon_group(group)) {
        if (entries->empty())
            std::abort();
        (void)vl::choose_icon(*entries, 16);
    }
    if (const auto pic = vl::read_icon_image(image)) {
        if (pic->pixels.size() != static_cast<std::size_t>(pic->width) * static_cast<std::size_t>(pic->height))
            std::abort();
    }

    // The group names its image by id; give the image every id it might name.
    const vl::ResourceEntry entries[] = {
        {vl::kRtGroupIcon, std::uint16_t{32512}, vl::kLangEnUs, group},
        {vl::kRtIcon, std::uint16_t{1}, vl::kLangEnUs, image},
    };
    const HMODULE module = vl::register_module(entries);
    (void)vl::load_icon_picture(module, MAKEINTRESOURCEA(32512), 16);
    (void)vl::load_icon_picture(module, MAKEINTRESOURCEA(32512), 32);
    vl::unregister_module(module);
    return 0;
}
