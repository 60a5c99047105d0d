/*
 * Builds whole asset files in memory, byte by byte, and returns them as Bytes. Each encoder works
 * out its sizes first, because the headers that carry them come before the data, then appends the
 * fields through a Writer in exact file order. The two bitmap encoders share both header helpers,
 * while the icon uses only the info header, since its own directory takes the place of the file
 * header. The palette builder at the end stands apart and writes no file.
 */
#include "formats.h"

#include <stdexcept>

namespace gen {
namespace {

constexpr std::int32_t kPelsPerMetre = 4740;

// Appends integers low byte first, whatever the byte order of the machine. It holds no position of
// its own, so an encoder may also insert straight into the same vector between calls. The vector
// must outlive the Writer.
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // The array type admits only four-character literals; their closing null is not written.
    void tag(const char (&t)[5])
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(t[i]));
    }

private:
    Bytes& out_;
};

// Rounds a row up to a multiple of four bytes, as bitmap rows require. A 1-bit row of 33 pixels
// gives (33 + 31) / 32 = 2 words, so 8 bytes.
std::uint32_t row_bytes(int width, int bits)
{
    return ((static_cast<std::uint32_t>(width) * bits + 31) / 32) * 4;
}

void write_file_header(Writer& w, std::uint32_t file_size, std::uint32_t pixel_offset)
{
    w.u8('B');
    w.u8('M');
    w.u32(file_size);
    w.u16(0);
    w.u16(0);
    w.u32(pixel_offset);
}

void write_info_header(Writer& w, int width, int height, int bits, std::uint32_t image_size, std::int32_t pels)
{
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(static_cast<std::uint16_t>(bits));
    w.u32(0);  // BI_RGB
    w.u32(image_size);
    w.i32(pels);
    w.i32(pels);
    w.u32(0);  // a full colour table
    w.u32(0);
}

}  // namespace

Bytes encode_bmp8(const Image& image, const Palette& palette)
{
    const std::uint32_t stride = row_bytes(image.width, 8);
    const std::uint32_t image_size = stride * image.height;
    // The pixels start after both headers and 256 four-byte colours: 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    Bytes out;
    out.reserve(offset + image_size);
    Writer w(out);
    write_file_header(w, offset + image_size, offset);
    write_info_header(w, image.width, image.height, 8, image_size, kPelsPerMetre);
    for (const Rgb& c : palette) {
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
    // A positive height in the header means the bottom row is stored first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            w.u8(image.at(x, y));
        for (std::uint32_t x = image.width; x < stride; ++x)
            w.u8(0);
    }
    return out;
}

Bytes encode_bmp1(int width, int height, const std::vector<bool>& black)
{
    // The loop below indexes the mask without a bounds check, so its size must match here.
    if (black.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("mask size does not match its picture");
    const std::uint32_t stride = row_bytes(width, 1);
    const std::uint32_t image_size = stride * height;
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    Bytes out;
    out.reserve(offset + image_size);
    Writer w(out);
    write_file_header(w, offset + image_size, offset);
    write_info_header(w, width, height, 1, image_size, kPelsPerMetre);
    w.u32(0x00000000);  // entry 0: black
    // Low byte first, this comes out as ff ff ff 00: blue, green, red and a reserved zero.
    w.u32(0x00ffffff);  // entry 1: white
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x)
            if (!black[static_cast<std::size_t>(y) * width + x])
                row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes encode_wav8(std::span<const std::uint8_t> samples, std::uint32_t rate)
{
    const auto count = static_cast<std::uint32_t>(samples.size());
    const std::uint32_t pad = count % 2;
    Bytes out;
    Writer w(out);
    w.tag("RIFF");
    // Counts everything after this field, pad included: 3 samples give 4 + 24 + 12 + 12 = 52, in a
    // file of 60 bytes.
    w.u32(4 + (8 + 16) + (8 + 4) + (8 + count + pad));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(1);  // PCM
    w.u16(1);  // mono
    w.u32(rate);
    w.u32(rate);  // bytes per second: one byte per sample
    w.u16(1);
    w.u16(8);
    w.tag("fact");
    w.u32(4);
    w.u32(count);
    w.tag("data");
    // The chunk's own size leaves out the pad byte, unlike the RIFF size above.
    w.u32(count);
    out.insert(out.end(), samples.begin(), samples.end());
    if (pad)
        w.u8(0);
    return out;
}

Bytes encode_ico16(const Image& pixels)
{
    if (pixels.width != 32 || pixels.height != 32)
        throw std::invalid_argument("the icon is 32x32");
    // Black, dark red, dark green, olive, navy, purple, teal, silver,
    // grey, red, green, yellow, blue, magenta, cyan, white.
    static constexpr Rgb kStandard16[16] = {
        {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
        {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    constexpr std::uint32_t kColourBytes = 32 * 16;
    // One bit a pixel makes 4 bytes a row, already a multiple of four, as are the 16-byte colour
    // rows, so neither needs padding.
    constexpr std::uint32_t kMaskBytes = 32 * 4;
    constexpr std::uint32_t kImageBytes = 40 + 16 * 4 + kColourBytes + kMaskBytes;

    Bytes out;
    Writer w(out);
    // ICONDIR and its one entry.
    w.u16(0);
    w.u16(1);
    w.u16(1);
    w.u8(32);
    w.u8(32);
    w.u8(16);
    w.u8(0);
    w.u16(1);
    w.u16(4);
    w.u32(kImageBytes);
    w.u32(6 + 16);  // the image follows the directory
    // The image: colour bitmap and AND mask, hence twice the height.
    write_info_header(w, 32, 64, 4, kColourBytes, 0);
    for (const Rgb& c : kStandard16) {
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
    // Two pixels share a byte, the left one in the high half: indices 3 and 10 give 0x3a.
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; x += 2)
            w.u8(static_cast<std::uint8_t>((pixels.at(x, y) & 15) << 4 | (pixels.at(x + 1, y) & 15)));
    for (std::uint32_t i = 0; i < kMaskBytes; ++i)
        w.u8(0);
    return out;
}

Palette make_cube_palette(const Levels& levels)
{
    Palette p{};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[cube(r, g, b)] = {levels.r[r], levels.g[g], levels.b[b]};
    // The cube takes 6 * 6 * 6 = 216 colours; the remaining 40 entries are white.
    for (int i = 216; i < 256; ++i)
        p[i] = {255, 255, 255};
    return p;
}

}  // namespace gen
