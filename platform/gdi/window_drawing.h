// Drawing into a window's surface: what a compositor composes, a band at a
// time, of which only what differs from what the surface holds is written
// and noted as changed.
#pragma once

#include "gdi/compositor.h"
#include "gdi/window_surface.h"

namespace vl {

// Draws what `compositor` composes into `window`: of each band only what
// differs is written, and noted, and a colour the window is known to hold
// there already is not even read. The display is thus sent what changed,
// and a window already white is not whitened again.
void draw_into(WindowSurface& window, Compositor compositor);

}  // namespace vl
