// The blit loops use these for a window's lent screen buffer, the SDL back
// end for its own copy into the window surface.
#include "base/streamed_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

// The display server reads these lines next; a cached store would first
// fetch each one back from it.
void copy_streamed(std::uint32_t* dst, const std::uint32_t* src, int n)
{
#if defined(__SSE2__)
    int i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0; ++i)
        dst[i] = src[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    for (; i < n; ++i)
        dst[i] = src[i];
#else
    std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof *dst);
#endif
}

void end_streamed_copies()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace vl
