// Small hand-made resources for the reader tests: packed DIBs, RIFF files
// and icon directories, written field by field from the stored layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl::test {

using Bytes = std::vector<std::byte>;

// Keeps only the low eight bits, so callers can pass a shifted value such as v >> 8 without
// masking it first.
inline void put8(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::byte>(v & 0xFF));
}
// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12.
inline void put16(Bytes& b, std::uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}
inline void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Overwrites four bytes in place and never grows the buffer, so b must already hold at + 4 bytes.
inline void set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
inline void set16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::byte>(v & 0xFF);
    b[at + 1] = static_cast<std::byte>((v >> 8) & 0xFF);
}
// Adds neither a terminator nor a length, so a four-character tag gives exactly four bytes.
inline Bytes bytes_of(const std::string& s)
{
    Bytes b;
    for (char c : s)
        b.push_back(static_cast<std::byte>(c));
    return b;
}

// A packed DIB. `pixels` lists the picture top row first: colour-table
// indices at 8 bits and below, 0x00RRGGBB above. Rows are stored bottom-up
// for a positive height, top-down for a negative one.
struct DibForm {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bit_count = 8;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::vector<std::uint32_t> pixels;
    // Stored in the header as given, not derived from palette; make_dib writes the whole palette
    // whatever this says.
    std::uint32_t clr_used = 0;
    // Both the value of the header's first field and the number of header bytes written.
    std::uint32_t header_size = 40;
};

inline std::size_t stride_of(std::int32_t width, std::uint16_t bits)
{
    // Rounds each row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes.
    return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

// Needs at least width * rows entries in pixels, top row first. A bit depth without a case below
// leaves the rows zero.
inline Bytes encode_rows(std::int32_t width, std::int32_t rows, bool top_down, std::uint16_t bits,
                         const std::vector<std::uint32_t>& pixels)
{
    const std::size_t stride = stride_of(width, bits);
    // The zero fill matters: the 1-bit and 4-bit cases OR into their bytes, and row padding is
    // never written.
    Bytes out(stride * static_cast<std::size_t>(rows), std::byte{0});
    for (std::int32_t y = 0; y < rows; ++y) {
        // With 3 rows stored bottom-up, picture row 0 goes to stored row 2.
        const std::size_t stored = top_down ? y : rows - 1 - y;
        std::byte* row = out.data() + stored * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = pixels[static_cast<std::size_t>(y) * width + x];
            switch (bits) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, shifted left
                // by 5.
                row[x / 8] |= static_cast<std::byte>((v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<std::byte>((v & 0xF) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                row[x] = static_cast<std::byte>(v);
                break;
            case 24:
            case 32: {
                // Blue comes first: 0x00112233 is stored as 33 22 11, and at 32 bits the top byte
                // follows.
                std::byte* p = row + static_cast<std::size_t>(x) * (bits / 8);
                p[0] = static_cast<std::byte>(v & 0xFF);
                p[1] = static_cast<std::byte>((v >> 8) & 0xFF);
                p[2] = static_cast<std::byte>((v >> 16) & 0xFF);
                if (bits == 32)
                    p[3] = static_cast<std::byte>((v >> 24) & 0xFF);
                break;
            }
            }
        }
    }
    return out;
}

inline Bytes dib_header(std::uint32_t header_size, std::int32_t width, std::int32_t height, std::uint16_t bits,
                        std::uint32_t size_image, std::uint32_t clr_used)
{
    Bytes b;
    put32(b, header_size);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);  // planes
    put16(b, bits);
    put32(b, 0);  // BI_RGB
    put32(b, size_image);
    put32(b, 4740);
    put32(b, 4740);
    put32(b, clr_used);
    put32(b, 0);
    // The fields above make 40 bytes. A smaller header_size cuts off the last ones, a larger one
    // adds zeros after them.
    b.resize(header_size, std::byte{0});
    return b;
}

inline Bytes make_dib(const DibForm& s)
{
    const bool top_down = s.height < 0;
    // The rows are encoded with the positive count, while the header keeps the signed height that
    // tells a reader their order.
    const std::int32_t rows = top_down ? -s.height : s.height;
    Bytes rowbytes = encode_rows(s.width, rows, top_down, s.bit_count, s.pixels);
    Bytes b = dib_header(s.header_size, s.width, s.height, s.bit_count, static_cast<std::uint32_t>(rowbytes.size()),
                         s.clr_used);
    for (std::uint32_t c : s.palette) {
        put8(b, c);        // blue
        put8(b, c >> 8);   // green
        put8(b, c >> 16);  // red
        put8(b, 0);
    }
    b.insert(b.end(), rowbytes.begin(), rowbytes.end());
    return b;
}

// Byte offsets of BITMAPINFOHEADER fields.
namespace bih {
// For use with set16 and set32. planes and bit_count are 16 bits wide, so set32 at planes would
// overwrite bit_count as well.
inline constexpr std::size_t size = 0, width = 4, height = 8, planes = 12, bit_count = 14, compression = 16,
                             size_image = 20, clr_used = 32;
}

struct Chunk {
    std::string tag;
    Bytes body;
};

// A RIFF form of the given chunks, each odd one followed by its pad byte.
inline Bytes make_riff(const std::string& form, const std::vector<Chunk>& chunks, bool pad_last = true)
{
    Bytes b = bytes_of("RIFF");
    // Holds the place of the size, which is filled in once all chunks are written.
    put32(b, 0);
    const Bytes f = bytes_of(form);
    b.insert(b.end(), f.begin(), f.end());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const Bytes t = bytes_of(chunks[i].tag);
        b.insert(b.end(), t.begin(), t.end());
        // The stored size leaves out the pad byte: a 3-byte body records 3 but takes up 4.
        put32(b, static_cast<std::uint32_t>(chunks[i].body.size()));
        b.insert(b.end(), chunks[i].body.begin(), chunks[i].body.end());
        if (chunks[i].body.size() % 2 != 0 && (pad_last || i + 1 < chunks.size()))
            put8(b, 0);
    }
    // Counts all that follows the first eight bytes, pads included. A four-character form with one
    // 3-byte padded chunk makes 24 bytes, so 16 is stored.
    set32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

// The 16-byte PCM "fmt " body; block align and byte rate follow from the rest.
inline Bytes pcm_format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t tag = 1)
{
    Bytes b;
    // Bytes per sample frame: 2 channels at 16 bits give 4, so a rate of 22050 gives 88200 bytes a
    // second.
    const std::uint32_t align = channels * (bits / 8u);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * align);
    put16(b, align);
    put16(b, bits);
    return b;
}

inline Bytes u32_body(std::uint32_t v)
{
    Bytes b;
    put32(b, v);
    return b;
}

// A rising byte pattern that wraps after 255: n = 4 from 254 gives 254, 255, 0, 1.
inline Bytes samples(std::size_t n, std::uint8_t first = 0)
{
    Bytes b;
    for (std::size_t i = 0; i < n; ++i)
        put8(b, static_cast<std::uint8_t>(first + i));
    return b;
}

// An RT_ICON image: BITMAPINFOHEADER with the doubled height, colour table,
// colour rows and AND-mask rows, both bottom-up. `mask` is 1 for transparent,
// top row first.
inline Bytes make_icon_image(std::int32_t size, std::uint16_t bits, const std::vector<std::uint32_t>& palette,
                             const std::vector<std::uint32_t>& pixels, const std::vector<std::uint32_t>& mask)
{
    const Bytes colour = encode_rows(size, size, false, bits, pixels);
    // The mask has its own 1-bit stride: at size 16 each row is 4 bytes, 64 in all.
    const Bytes and_mask = encode_rows(size, size, false, 1, mask);
    // The image size given here covers the colour rows only, not the mask.
    Bytes b = dib_header(40, size, size * 2, bits, static_cast<std::uint32_t>(colour.size()), 0);
    // Clears the two resolution fields that dib_header fills in.
    set32(b, 24, 0);
    set32(b, 28, 0);
    for (std::uint32_t c : palette) {
        put8(b, c);
        put8(b, c >> 8);
        put8(b, c >> 16);
        put8(b, 0);
    }
    b.insert(b.end(), colour.begin(), colour.end());
    b.insert(b.end(), and_mask.begin(), and_mask.end());
    return b;
}

struct GroupEntrySpec {
    std::uint8_t width, height, colours;
    std::uint16_t bits;
    std::uint32_t bytes;
    std::uint16_t id;
};

// A 6-byte header, then 14 bytes per entry, each ending in a 16-bit resource id. The bytes value
// is written as given, so the caller must match it to the image.
inline Bytes make_icon_group(const std::vector<GroupEntrySpec>& entries)
{
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(entries.size()));
    for (const GroupEntrySpec& e : entries) {
        put8(b, e.width);
        put8(b, e.height);
        put8(b, e.colours);
        put8(b, 0);
        put16(b, 1);
        put16(b, e.bits);
        put32(b, e.bytes);
        put16(b, e.id);
    }
    return b;
}

}  // namespace vl::test
