// Ternary raster operations. An operation's index (bits 16..23 of the ROP
// code) is the truth table of f(P, S, D) evaluated at P = 0xF0, S = 0xCC,
// D = 0xAA. With a solid pattern every operation reduces, bit by bit, to
//     D' = (D & A) ^ X,   A = a0 ^ (S & ad),   X = x0 ^ (S & xd)
// where a0, ad, x0, xd depend only on the index and the pattern. One general
// loop therefore covers every operation; copy, AND and AND-NOT get their own
// loops because the program's every frame runs through them.
#pragma once

#include <cstdint>

#include "vl/win32.h"

namespace vl::raster {

// Does the operation read the source, the pattern, the destination?
constexpr bool uses_source(std::uint8_t rop)
{
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}
constexpr bool uses_pattern(std::uint8_t rop)
{
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}
constexpr bool uses_dest(std::uint8_t rop)
{
    return ((rop >> 1) & 0x55) != (rop & 0x55);
}

constexpr std::uint8_t rop_index(DWORD rop)
{
    return static_cast<std::uint8_t>((rop >> 16) & 0xFF);
}

struct RopMasks {
    std::uint32_t a0 = 0;
    std::uint32_t ad = 0;
    std::uint32_t x0 = 0;
    std::uint32_t xd = 0;
};

// The masks of `rop` with the solid pattern `pattern` (a pixel value).
RopMasks decompose(std::uint8_t rop, std::uint32_t pattern);

}  // namespace vl::raster
