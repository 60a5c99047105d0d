// A brush: the one colour it paints with.
#pragma once

#include "vl/win32.h"

namespace vl {

struct Brush {
    COLORREF color = RGB(255, 255, 255);
    bool hollow = false;  // NULL_BRUSH: paints nothing
    bool stock = false;
};

}  // namespace vl
