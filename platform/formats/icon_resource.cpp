/*
 * Turns icon resource bytes into a list of available images and one image into 0xAARRGGBB pixels.
 * The group directory is parsed first, choose_icon picks one of its entries, and that entry's id
 * links to the image bytes read_icon_image decodes. Colours come through the DIB reader, while
 * transparency is worked out here. The functions share no state, and both readers give an empty
 * result on bad input.
 */
#include "formats/icon_resource.h"

#include <cstdlib>

#include "base/bytes.h"
#include "formats/dib.h"

namespace vl {
namespace {

constexpr std::uint64_t kGroupHeader = 6;
constexpr std::uint64_t kGroupEntry = 14;
constexpr std::uint16_t kIconType = 1;

}  // namespace

std::optional<std::vector<IconDirEntry>> read_icon_group(std::span<const std::byte> group)
{
    const ByteReader in(group);
    if (!in.has(0, kGroupHeader) || in.u16(0) != 0 || in.u16(2) != kIconType)
        return std::nullopt;
    const std::uint16_t count = in.u16(4);
    // One check covers the whole table, so the loop reads without further tests: 3 entries need 6
    // + 42 = 48 bytes.
    if (count == 0 || !in.has(kGroupHeader, kGroupEntry * count))
        return std::nullopt;

    std::vector<IconDirEntry> entries;
    entries.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t at = kGroupHeader + kGroupEntry * i;
        IconDirEntry e;
        e.width = in.u8(at) == 0 ? 256 : in.u8(at);
        e.height = in.u8(at + 1) == 0 ? 256 : in.u8(at + 1);
        e.bit_count = in.u16(at + 6);
        e.bytes = in.u32(at + 8);
        e.id = in.u16(at + 12);
        // A single zero id refuses the whole directory, not just that entry.
        if (e.id == 0)
            return std::nullopt;
        entries.push_back(e);
    }
    return entries;
}

const IconDirEntry& choose_icon(std::span<const IconDirEntry> entries, std::int32_t size)
{
    // The result refers into the caller's entries, so they must outlive it.
    const IconDirEntry* best = &entries.front();
    auto distance = [size](const IconDirEntry& e) { return std::abs(e.width - size) + std::abs(e.height - size); };
    for (const IconDirEntry& e : entries) {
        const int d = distance(e);
        const int best_d = distance(*best);
        // For size 32, 16x16 and 48x48 both score 32, so depth decides; on equal depth the earlier
        // entry stays.
        if (d < best_d || (d == best_d && e.bit_count > best->bit_count))
            best = &e;
    }
    return *best;
}

std::optional<IconPicture> read_icon_image(std::span<const std::byte> image)
{
    const std::optional<Dib> dib = read_dib(image, DibLayout::icon);
    if (!dib)
        return std::nullopt;

    // The AND mask follows the colour rows: 1 bit per pixel, bottom-up, rows
    // of whole 4-byte words.
    const ByteReader in(image);
    // Width 33 gives 64 / 32 * 4 = 8 bytes.
    const std::uint64_t mask_stride = (std::uint64_t{static_cast<std::uint32_t>(dib->width)} + 31) / 32 * 4;
    const std::uint64_t mask_bytes = mask_stride * static_cast<std::uint32_t>(dib->height);
    // The mask must be present even if alpha later replaces it.
    if (!in.has(dib->end, mask_bytes))
        return std::nullopt;
    const std::span<const std::byte> mask = in.slice(dib->end, mask_bytes);

    IconPicture pic;
    pic.width = dib->width;
    pic.height = dib->height;
    pic.pixels.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height));

    bool has_alpha = false;
    if (dib->bit_count == 32) {
        // One nonzero alpha byte switches the whole picture to alpha; if all are zero the mask
        // decides, or nothing would show.
        for (std::size_t i = 3; i < dib->bits.size() && !has_alpha; i += 4)
            has_alpha = dib->bits[i] != std::byte{0};
    }

    for (std::int32_t y = 0; y < pic.height; ++y) {
        const std::size_t mask_row = static_cast<std::size_t>(pic.height - 1 - y) * mask_stride;
        for (std::int32_t x = 0; x < pic.width; ++x) {
            std::uint32_t alpha;
            if (has_alpha) {
                alpha = std::to_integer<std::uint32_t>(dib->row(y)[static_cast<std::size_t>(x) * 4 + 3]);
            } else {
                const std::byte bits = mask[mask_row + static_cast<std::size_t>(x) / 8];
                // The leftmost pixel is the high bit: x = 10 reads byte 1, shifted by 5.
                const bool transparent = ((std::to_integer<unsigned>(bits) >> (7 - x % 8)) & 1u) != 0;
                alpha = transparent ? 0 : 0xFF;
            }
            pic.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) +
                       static_cast<std::size_t>(x)] = (alpha << 24) | dib->rgb_at(x, y);
        }
    }
    return pic;
}

}  // namespace vl
