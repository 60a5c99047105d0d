#include "animator.h"

#include "back_buffer.h"

namespace {
const LONG kFrameStep = 200;
const LONG kFrameLimit = 1300;
const LONG kBackdropStep = 20;
const LONG kBackdropLimit = 280;
}  // namespace

HBITMAP g_hbmFrames;
HBITMAP g_hbmFrameMask;
HBITMAP g_hbmBackdrop;

LONG g_frameY;
LONG g_backdropX;

// Composes the current pose over the current view of the backdrop, shows it,
// and moves both on by one step.
void OnAnimationTick(void)
{
    if (g_frameY > kFrameLimit)
        g_frameY = 0;
    if (g_backdropX > kBackdropLimit)
        g_backdropX = 0;

    BlitBackdrop(&g_backBuffer, g_hbmBackdrop, g_backdropX);
    BlitStrip(&g_backBuffer, g_hbmFrameMask, g_frameY);
    BlitStrip(&g_backBuffer, g_hbmFrames, g_frameY);
    PresentBackBuffer(&g_backBuffer, 1);

    g_frameY += kFrameStep;
    g_backdropX += kBackdropStep;
}
