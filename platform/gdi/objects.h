// The drawing objects as the rest of the platform reaches them: bitmaps it
// makes and fills, and the DC each window draws through. The objects
// themselves are bitmap.h, device_context.h and brush.h, in the tables of
// gdi_state.h.
#pragma once

#include <optional>

#include "base/pixel_view.h"
#include "vl/win32.h"

namespace vl {

class WindowSurface;

// A new bitmap, all black (in Mono1 all 0 bits). NULL for a width
// or height below 1 or a size the platform refuses to allocate.
HBITMAP create_bitmap(int width, int height, PixelFormat format);

// A live bitmap's pixels to write in place (e.g. to fill it from a DIB);
// empty for a null, stale or non-bitmap handle.
std::optional<PixelView> bitmap_surface(HBITMAP bitmap);

// The shared 1x1 Mono1 bitmap every new memory DC starts with.
HBITMAP default_bitmap();

// A new DC that draws on `surface`, which must outlive it (delete it with
// delete_window_dc). `owner` only names the window for diagnostics.
HDC create_window_dc(WindowSurface& surface, HWND owner);
void delete_window_dc(HDC hdc);

// Whether anyone can see a window's surface: while nobody can, a copy into
// it waits; when someone can again, it is done.
void set_surface_seen(WindowSurface& surface, bool seen);
// The surface's pixels as drawing has left them, what waits done first.
const PixelView& settled_pixels(WindowSurface& surface);
// Whether `hdc` is a DC that has not been deleted.
bool dc_lives(HDC hdc);

}  // namespace vl
