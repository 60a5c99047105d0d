// Packed DIBs from anywhere: the reader must accept or refuse them without
// reading outside the buffer, and LoadBitmapA must turn what it accepts into a
// bitmap of the stated size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/dib.h"
#include "gdi/objects.h"
#include "vl/resources.h"

namespace {

// Visits every pixel, so a row or palette access past the data shows up.
std::uint32_t touch_pixels(const vl::Dib& dib)
{
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < dib.height; ++y)
        for (std::int32_t x = 0; x < dib.width; ++x)
            sum += dib.rgb_at(x, y);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy: the sanitiser then flags even a one-byte over-read.
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data),
                                       reinterpret_cast<const std::byte*>(data) + size);
    const std::span<const std::byte> in(bytes);

    volatile std::uint32_t sink = 0;
    for (const vl::DibLayout layout : {vl::DibLayout::plain, vl::DibLayout::icon}) {
        const std::optional<vl::Dib> dib = vl::read_dib(in, layout);
        if (!dib)
            continue;
        if (dib->width <= 0 || dib->height <= 0 || dib->end > size || dib->bits.size() != dib->stride * dib->height)
            std::abort();
        sink = sink + touch_pixels(*dib);
    }

    const vl::ResourceEntry entry{vl::kRtBitmap, std::uint16_t{101}, vl::kLangEnUs, in};
    const HMODULE module = vl::register_module(std::span(&entry, 1));
    const HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(101));
    const std::optional<vl::Dib> dib = vl::read_dib(in);
    if ((bitmap != nullptr) != dib.has_value())
        std::abort();
    if (bitmap != nullptr) {
        const std::optional<vl::PixelView> s = vl::bitmap_surface(bitmap);
        if (!s || s->width != dib->width || s->height != dib->height)
            std::abort();
        DeleteObject(bitmap);
    }
    vl::unregister_module(module);
    return 0;
}
