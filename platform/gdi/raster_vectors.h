// Pixels in the compiler's own vector registers: 128 bits (4 pixels) that
// every x86-64 and arm64 has, 256 bits (8) for loops built for wider ones.
// Every helper is always inlined, so each set of loops gets its own copy
// compiled for its processor, and by-value vectors never cross a call.
#pragma once

#include <cstdint>
#include <cstring>

namespace vl::raster {

// The ABI note GCC gives for passing 256-bit vectors by value does not apply
// to functions that are always inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef std::uint32_t V4 __attribute__((vector_size(16)));
typedef std::uint32_t V8 __attribute__((vector_size(32)));

template <class V>
inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(std::uint32_t));

template <class V>
[[gnu::always_inline]] inline V load(const std::uint32_t* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(std::uint32_t* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline V splat(std::uint32_t x)
{
    V v;
    for (int k = 0; k < kLanes<V>; ++k)
        v[k] = x;
    return v;
}

}  // namespace vl::raster
