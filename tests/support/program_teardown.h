// What the program leaves to the end of its process, given back so that the next test or
// benchmark in the same process starts as the program does: the back buffer's bitmap and
// memory DCs, and the three pictures the animator holds.
#pragma once

#include "render/animator.h"
#include "render/back_buffer.h"

namespace test_support {

// Frees the back buffer's objects (the window DC goes with its window) and zeroes it.
inline void release_back_buffer()
{
    if (g_backBuffer.hdcBack != nullptr) {
        SelectObject(g_backBuffer.hdcBack, g_backBuffer.hbmPrevBack);
        DeleteObject(g_backBuffer.hbmBack);
        DeleteDC(g_backBuffer.hdcBack);
        DeleteDC(g_backBuffer.hdcSource);
    }
    g_backBuffer = BackBuffer{};
}

// Frees the frame strip, its mask and the backdrop, and restarts the animation's offsets.
inline void release_pictures()
{
    DeleteObject(g_hbmFrames);
    DeleteObject(g_hbmFrameMask);
    DeleteObject(g_hbmBackdrop);
    g_hbmFrames = g_hbmFrameMask = g_hbmBackdrop = nullptr;
    g_frameY = 0;
    g_backdropX = 0;
}

}  // namespace test_support
