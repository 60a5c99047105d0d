/*
 * Turns the bytes of an icon file into RGBA pictures. read_ico checks the directory, cuts out the
 * byte range of each entry and hands it to read_image, which checks the bitmap header and the
 * total length before it decodes a pixel. The little-endian helpers check no bounds, so those size
 * tests must stay ahead of the reads they cover. A failure throws, and one unreadable image loses
 * the whole file.
 */
#include "ico_file.h"

#include <stdexcept>
#include <string>

namespace icons {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The caller must know that at + 1 is inside the span. Bytes 0x34 0x12 give 0x1234.
std::uint32_t le16(Bytes b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t le32(Bytes b, std::size_t at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// Rows are padded to whole 4-byte words: 3 pixels of 4 bits are 12 bits and take 4 bytes, 33
// pixels of 1 bit take 8.
std::size_t row_bytes(std::size_t width, std::size_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// One image: a BITMAPINFOHEADER whose height counts the colour image and the
// AND mask together, a colour table for up to 8 bits, then both bottom-up.
Picture read_image(Bytes img, const std::string& where)
{
    // Tested ahead of the header, because these four bytes read as a header size would pass the
    // next check and end in a misleading message.
    if (img.size() >= 8 && img[0] == 0x89 && img[1] == 'P' && img[2] == 'N' && img[3] == 'G')
        throw std::runtime_error(where + ": PNG-compressed images are not read");
    if (img.size() < 40 || le32(img, 0) < 40)
        throw std::runtime_error(where + ": no bitmap header");
    const std::size_t header = le32(img, 0);
    const auto width = static_cast<std::int32_t>(le32(img, 4));
    const auto both = static_cast<std::int32_t>(le32(img, 8));
    const std::uint32_t planes = le16(img, 12);
    const std::uint32_t bits = le16(img, 14);
    const std::uint32_t compression = le32(img, 16);
    const std::uint32_t used = le32(img, 32);
    // The stored height covers colour image and mask, so 32 x 32 is held as 32 x 64 and an odd
    // value cannot be halved.
    if (width <= 0 || width > 1024 || both <= 0 || both % 2 != 0 || both / 2 > 1024)
        throw std::runtime_error(where + ": bad size " + std::to_string(width) + " x " + std::to_string(both));
    if (planes != 1 || compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 32))
        throw std::runtime_error(where + ": " + std::to_string(bits) + "-bit image with compression " +
                                 std::to_string(compression) + " is not read");
    const int height = both / 2;
    // A count of 0 means the full table for the depth, such as 16 entries for 4 bits. For 32 bits
    // no table is expected.
    const std::size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    if (bits <= 8 && colours > (1u << bits))
        throw std::runtime_error(where + ": more colours than the depth can index");
    const std::size_t palette_at = header;
    const std::size_t pixels_at = palette_at + 4 * colours;
    const std::size_t stride = row_bytes(width, bits);
    const std::size_t mask_at = pixels_at + stride * height;
    const std::size_t mask_stride = row_bytes(width, 1);
    // The mask lies last, so this one comparison covers table, rows and mask, and the loops below
    // index without further checks. A 32-bit image must have its mask too, even if it goes unused.
    if (img.size() < mask_at + mask_stride * height)
        throw std::runtime_error(where + ": image data past the end of the file");

    Picture pic(width, height);
    bool any_alpha = false;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixels_at + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            Rgba& px = pic.at(x, y);
            if (bits == 32) {
                const std::size_t p = row + 4 * static_cast<std::size_t>(x);
                // Colours are stored as blue, green, red, here and in the colour table.
                px = {img[p + 2], img[p + 1], img[p], img[p + 3]};
                any_alpha |= px.a != 0;
                continue;
            }
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 shifts by 4 and x =
            // 1 by 0; with 1 bit, x = 10 is in byte 1, shifted by 5.
            const unsigned index = (img[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= colours)
                throw std::runtime_error(where + ": pixel index " + std::to_string(index) + " past the colour table");
            const std::size_t c = palette_at + 4 * index;
            px = {img[c + 2], img[c + 1], img[c], 0xFF};
        }
    }
    // The AND mask decides for paletted images, and for 32-bit ones that carry no alpha at all.
    if (bits != 32 || !any_alpha) {
        for (int y = 0; y < height; ++y) {
            const std::size_t row = mask_at + mask_stride * (height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // A set bit means transparent. Only the alpha changes; the colour stays.
                const bool clear = (img[row + x / 8] >> (7 - x % 8)) & 1;
                pic.at(x, y).a = clear ? 0 : 0xFF;
            }
        }
    }
    return pic;
}

}  // namespace

std::vector<Picture> read_ico(std::span<const std::uint8_t> file)
{
    if (file.size() < 6 || le16(file, 0) != 0 || le16(file, 2) != 1)
        throw std::runtime_error("not an icon file");
    const std::size_t count = le16(file, 4);
    // Each entry takes 16 bytes after the 6-byte header, so two images need at least 38 bytes.
    if (count == 0 || file.size() < 6 + 16 * count)
        throw std::runtime_error("truncated icon directory");
    std::vector<Picture> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * i;
        const std::uint32_t size = le32(file, e + 8);
        const std::uint32_t offset = le32(file, e + 12);
        const std::string where = "image " + std::to_string(i + 1);
        // Comparing the offset first keeps the subtraction from wrapping; offset + size could wrap
        // in 32 bits.
        if (offset > file.size() || size > file.size() - offset)
            throw std::runtime_error(where + ": past the end of the file");
        out.push_back(read_image(file.subspan(offset, size), where));
    }
    return out;
}

}  // namespace icons
