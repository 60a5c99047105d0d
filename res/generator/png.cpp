// A PNG writer of our own, so that the generator's output depends on nothing
// but its source: the same bytes from every zlib there is. Deflate with the
// fixed Huffman codes and a greedy LZ77 search, which icons of flat shapes
// compress well enough under.
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>
#include <stdexcept>

#include "formats.h"

namespace gen {
namespace {

// Works a byte at a time through a table built on the first call. The register is inverted on
// entry and on exit, so an earlier result passed as `crc` continues that sum over further bytes.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> kTable = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = kTable[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Both sums are reduced after every byte, so neither can overflow. Empty data gives 1.
std::uint32_t adler32(const Bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// Packs bits into bytes from the low end up. A partly filled byte stays in `acc_` until finish(),
// so nothing else may be appended to the same buffer before then.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    // `count` bits of `value`, least significant first.
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            acc_ |= ((value >> i) & 1u) << used_;
            if (++used_ == 8)
                flush_byte();
        }
    }
    // A Huffman code, most significant bit first.
    void code(std::uint32_t value, int count)
    {
        // bits() with a count of 1 takes only the lowest bit, so the higher bits left by the shift
        // do no harm.
        for (int i = count - 1; i >= 0; --i)
            bits(value >> i, 1);
    }
    void finish()
    {
        // The unused high bits of the last byte stay zero; on a byte boundary nothing is added.
        if (used_)
            flush_byte();
    }

private:
    void flush_byte()
    {
        out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        used_ = 0;
    }
    Bytes& out_;
    std::uint32_t acc_ = 0;
    int used_ = 0;
};

// The fixed code's four ranges, each counting up from its own first code: symbol 144 is 0x190 in 9
// bits, and 256, the end of the block, is seven zero bits.
void literal_or_length(BitWriter& w, int symbol)
{
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xc0 + symbol - 280, 8);
}

// Entry l belongs to symbol 257 + l: the shortest length it stands for, with the count of extra
// bits that select a longer one in the next table.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768, or the searches leave their tables.
// Length 20 at distance 100 gives symbol 269 with 1 in 2 extra bits, then distance code 13 with 3
// in 5 extra bits.
void match(BitWriter& w, int length, int distance)
{
    // Searching from the top gives length 258 its own symbol, 285, with no extra bits.
    int l = 28;
    while (kLengthBase[l] > length)
        --l;
    literal_or_length(w, 257 + l);
    w.bits(length - kLengthBase[l], kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance)
        --d;
    w.code(d, 5);
    w.bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// The zlib stream of `data`: one final block with the fixed codes.
Bytes zlib_compress(const Bytes& data)
{
    constexpr int kWindow = 32768, kMaxLength = 258, kMaxChain = 128, kHashSize = 1 << 15;
    Bytes out{0x78, 0x01};
    BitWriter w(out);
    w.bits(1, 1);  // the last block
    w.bits(1, 2);  // fixed Huffman codes
    const int n = static_cast<int>(data.size());
    // `head` holds the latest position for each hash and `prev` links a position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<int> head(kHashSize, -1), prev(static_cast<std::size_t>(n), -1);
    // Reads three bytes, so callers check i + 2 < n first.
    auto hash = [&](int i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1); };
    auto insert = [&](int i) {
        if (i + 2 < n) {
            const int h = hash(i);
            prev[i] = head[h];
            head[h] = i;
        }
    };
    int i = 0;
    while (i < n) {
        int best = 0, best_distance = 0;
        if (i + 2 < n) {
            int chain = kMaxChain;
            // The chain runs from the newest position back, so the first one beyond the window
            // ends the search, and of equally long matches the nearest wins.
            for (int j = head[hash(i)]; j >= 0 && i - j <= kWindow && chain-- > 0; j = prev[j]) {
                int len = 0;
                // The bytes are compared outright, since different triples can share a hash. The
                // match may run past i into itself: a run of one value becomes a literal and a
                // match at distance 1.
                while (len < kMaxLength && i + len < n && data[j + len] == data[i + len])
                    ++len;
                if (len > best) {
                    best = len;
                    best_distance = i - j;
                    if (len == kMaxLength)
                        break;
                }
            }
        }
        if (best >= 3) {
            match(w, best, best_distance);
            // Positions inside the match are entered too, so later matches can start there.
            for (int k = 0; k < best; ++k)
                insert(i + k);
            i += best;
        } else {
            literal_or_length(w, data[i]);
            insert(i);
            ++i;
        }
    }
    literal_or_length(w, 256);
    // Must come before the checksum, which is appended to `out` as whole bytes.
    w.finish();
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

void be32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the body alone, while the CRC covers the type and the body. The type's
// terminating zero is not written.
void chunk(Bytes& out, const char (&type)[5], const Bytes& body)
{
    be32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc32(out.data() + start, out.size() - start));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b = 20 and c =
// 15 the estimate is 15, so c is returned.
int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

Bytes encode_png(const RgbaImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        throw std::invalid_argument("the picture's size does not match its pixels");
    const int stride = image.width * 4;
    auto byte = [&](int x, int y) -> int {  // byte x of row y, 0 outside
        if (x < 0 || y < 0)
            return 0;
        const Rgba& p = image.pixels[static_cast<std::size_t>(y) * image.width + x / 4];
        const std::uint8_t c[4] = {p.r, p.g, p.b, p.a};
        return c[x % 4];
    };
    // Each row under the filter that leaves the smallest sum of magnitudes.
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        Bytes best;
        long best_cost = -1;
        for (int f = 0; f < 5; ++f) {
            Bytes row{static_cast<std::uint8_t>(f)};
            long cost = 0;
            for (int x = 0; x < stride; ++x) {
                const int v = byte(x, y), a = byte(x - 4, y), b = byte(x, y - 1), c = byte(x - 4, y - 1);
                const int predicted = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
                // The difference wraps modulo 256, which a decoder undoes by adding: 5 predicted
                // as 10 is stored as 251 and costs 5.
                const auto d = static_cast<std::uint8_t>(v - predicted);
                row.push_back(d);
                cost += d < 128 ? d : 256 - d;
            }
            // The strict comparison keeps the lowest-numbered filter on a tie.
            if (best_cost < 0 || cost < best_cost) {
                best_cost = cost;
                best = std::move(row);
            }
        }
        raw.insert(raw.end(), best.begin(), best.end());
    }
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    be32(header, static_cast<std::uint32_t>(image.width));
    be32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib_compress(raw));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace gen
