// Pixels from the system's colours: every pixel made from a COLORREF (a DC's
// text or background colour, a brush) goes through pixel_from_colorref.
#pragma once

#include <cstdint>

#include "base/pixel_view.h"
#include "vl/win32.h"

namespace vl {

inline constexpr std::uint32_t pixel_from_colorref(COLORREF c)
{
    return pixel_from_rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c >> 16));
}

}  // namespace vl
