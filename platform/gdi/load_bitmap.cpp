// LoadBitmapA: a module's RT_BITMAP resource, a packed DIB, becomes a bitmap
// in the display's format; a 1-bit DIB stays monochrome.
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/dib.h"
#include "gdi/objects.h"
#include "vl/resources.h"

namespace vl {
namespace {

// A colour-table entry nearer white than black becomes a 1 bit (white), so a
// mask keeps its meaning whichever order its two colours are listed in.
bool is_light(std::uint32_t rgb)
{
    const std::uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
    return sum * 2 > 3 * 255;
}

void fill_mono(const Dib& dib, const PixelView& out)
{
    bool light[2] = {false, false};
    for (std::uint32_t i = 0; i < dib.palette_size && i < 2; ++i)
        light[i] = is_light(dib.palette[i]);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(dib.width));
    for (std::int32_t y = 0; y < dib.height; ++y) {
        const std::span<std::byte> row = out.row(y);
        dib.indices(y, indices);
        for (std::size_t x = 0; x < indices.size(); ++x) {
            // An index past a one-entry table reads as black, as in rgb_at.
            const std::uint32_t i = indices[x];
            if (i < dib.palette_size && light[i])
                row[x / 8] |= std::byte{0x80} >> (x % 8);
        }
    }
}

void fill_xrgb(const Dib& dib, const PixelView& out)
{
    // Palettised pictures convert each table entry once.
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t c = i < dib.palette_size ? dib.palette[i] : 0;
        table[i] = pixel_from_rgb(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                  static_cast<std::uint8_t>(c));
    }
    std::vector<std::uint8_t> indices(dib.bit_count <= 8 ? static_cast<std::size_t>(dib.width) : 0);
    for (std::int32_t y = 0; y < dib.height; ++y) {
        const std::span<std::uint32_t> row = out.row32(y);
        if (dib.bit_count <= 8) {
            // A row's indices at once: reading them one by one finds the row for each.
            dib.indices(y, indices);
            for (std::size_t x = 0; x < indices.size(); ++x)
                row[x] = table[indices[x]];
            continue;
        }
        for (std::int32_t x = 0; x < dib.width; ++x) {
            const std::uint32_t c = dib.rgb_at(x, y);
            row[static_cast<std::size_t>(x)] = pixel_from_rgb(
                static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c));
        }
    }
}

HBITMAP load_bitmap(HMODULE module, ResourceName name)
{
    const ResourceEntry* entry = find_resource(module, kRtBitmap, name);
    if (entry == nullptr)
        return nullptr;
    const std::optional<Dib> dib = read_dib(entry->bytes);
    if (!dib)
        return nullptr;

    const PixelFormat format = dib->bit_count == 1 ? PixelFormat::Mono1 : PixelFormat::Xrgb32;
    const HBITMAP bitmap = create_bitmap(dib->width, dib->height, format);
    if (bitmap == nullptr)
        return nullptr;
    const std::optional<PixelView> out = bitmap_surface(bitmap);
    if (!out) {
        DeleteObject(bitmap);
        return nullptr;
    }
    if (format == PixelFormat::Mono1)
        fill_mono(*dib, *out);
    else
        fill_xrgb(*dib, *out);
    return bitmap;
}

}  // namespace
}  // namespace vl

// A null module would mean the system's own bitmaps, which the native build
// does not carry: it finds nothing, like any module without the bitmap.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName)
{
    return vl::load_bitmap(hInstance, vl::ResourceName::from_api(lpBitmapName));
}
