// A ternary raster operation with a solid pattern, reduced to the four masks
// of D' = (D & A) ^ X that the general blit loop runs.
#include "gdi/rop.h"

namespace vl::raster {

RopMasks decompose(std::uint8_t rop, std::uint32_t pattern)
{
    // For one pattern bit p the operation is a function of S and D only:
    // f(s, d) = bit (4p + 2s + d) of the index, and per value of s,
    // f = (d & (f(s,0) ^ f(s,1))) ^ f(s,0).
    RopMasks byp[2];
    for (unsigned p = 0; p < 2; ++p) {
        const unsigned nibble = (rop >> (4 * p)) & 0xFu;
        const auto f = [nibble](unsigned s, unsigned d) { return (nibble >> (2 * s + d)) & 1u; };
        const unsigned a_s0 = f(0, 0) ^ f(0, 1);
        const unsigned a_s1 = f(1, 0) ^ f(1, 1);
        const auto all = [](unsigned bit) { return bit ? 0xFFFFFFFFu : 0u; };
        byp[p] = RopMasks{all(a_s0), all(a_s0 ^ a_s1), all(f(0, 0)), all(f(0, 0) ^ f(1, 0))};
    }
    const auto mix = [pattern](std::uint32_t when0, std::uint32_t when1) {
        return (pattern & when1) | (~pattern & when0);
    };
    return RopMasks{mix(byp[0].a0, byp[1].a0), mix(byp[0].ad, byp[1].ad), mix(byp[0].x0, byp[1].x0),
                    mix(byp[0].xd, byp[1].xd)};
}

}  // namespace vl::raster
