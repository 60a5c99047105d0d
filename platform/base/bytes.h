// Bounds-checked little-endian reads over a byte buffer, shared by the
// resource readers. Offsets and lengths are 64-bit so sums taken from the
// data cannot wrap before they are compared with the buffer's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::uint64_t size() const { return bytes_.size(); }

    // True when [offset, offset + length) lies inside the buffer.
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    // The reads below expect has(offset, width) to have been checked.
    std::uint8_t u8(std::uint64_t at) const { return std::to_integer<std::uint8_t>(bytes_[at]); }
    std::uint16_t u16(std::uint64_t at) const { return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    std::uint32_t u32(std::uint64_t at) const { return u16(at) | (std::uint32_t{u16(at + 2)} << 16); }
    std::int32_t i32(std::uint64_t at) const { return static_cast<std::int32_t>(u32(at)); }

    // Whether the four bytes at `at` spell `tag`, as RIFF chunk ids do.
    bool tag_is(std::uint64_t at, const char (&tag)[5]) const
    {
        if (!has(at, 4))
            return false;
        for (int i = 0; i < 4; ++i) {
            if (u8(at + i) != static_cast<std::uint8_t>(tag[i]))
                return false;
        }
        return true;
    }

    std::span<const std::byte> slice(std::uint64_t offset, std::uint64_t length) const
    {
        return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

private:
    std::span<const std::byte> bytes_;
};

}  // namespace vl
