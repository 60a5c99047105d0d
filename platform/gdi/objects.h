// Drawing objects of the native platform: bitmaps, device contexts and
// brushes, each owned by a checked handle table (base/handles.h).
//
// Window DCs draw on a surface the window manager hands them (window_surface.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "gdi/deferred_state.h"
#include "gdi/surface.h"
#include "vl/win32.h"

namespace vl {

// A bitmap. Drawing into a colour bitmap may wait (deferred_state.h), so
// its pixels are reachable only through the two calls below, which work
// them out first; nothing else sees the stored pixels.
class Bitmap {
public:
    // A bitmap over `storage` (height * stride bytes, unwritten): colour
    // bitmaps start as the note that they are black, mono ones are zeroed.
    Bitmap(int width, int height, PixelFormat format, std::ptrdiff_t stride, std::unique_ptr<std::byte[]> storage,
           bool stock);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool stock() const { return stock_; }

    // The pixels, to read.
    Surface pixels();
    // The pixels, to write in place: blits recorded elsewhere from them are
    // done first, so they still read what they read when recorded.
    Surface pixels_for_writing();
    // Of a colour bitmap, which rows are one colour: worked out from the
    // pixels when first asked, and again after they change.
    const RowColours& row_colours();

    HDC selected_into = nullptr;  // the one DC holding it, if any

private:
    friend struct DeferredAccess;  // deferred_drawing.cpp, the one reader of what waits

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb32;
    std::ptrdiff_t stride_ = 0;
    std::unique_ptr<std::byte[]> storage_;
    bool stock_ = false;  // the shared default bitmap: never deleted
    DeferredState deferred_;
    // Apart from the bitmap, so that blits recorded from it can keep a
    // pointer while the handle table moves its bitmaps.
    std::unique_ptr<RowColours> row_colours_;
    bool row_colours_known_ = false;
};

enum class DcKind { Memory, Window };

class WindowSurface;

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    WindowSurface* surface = nullptr;  // Window DCs: what it draws on, owned by the window manager
    HWND window = nullptr;             // Window DCs: whose surface that is, as a name only
    HBITMAP bitmap = nullptr;          // Memory DCs: the selected bitmap (the default bitmap at first)
    HBRUSH brush = nullptr;            // the selected brush (the white stock brush at first)
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
};

struct Brush {
    COLORREF color = RGB(255, 255, 255);
    bool hollow = false;  // NULL_BRUSH: paints nothing
    bool stock = false;
};

// A new bitmap, all black (in Mono1 all 0 bits). NULL for a width
// or height below 1 or a size the platform refuses to allocate.
HBITMAP create_bitmap(int width, int height, PixelFormat format);

// A live bitmap's pixels to write in place (e.g. to fill it from a DIB);
// empty for a null, stale or non-bitmap handle.
std::optional<Surface> bitmap_surface(HBITMAP bitmap);

// The shared 1x1 Mono1 bitmap every new memory DC starts with.
HBITMAP default_bitmap();

// The object tables, for code inside platform/ only. The pointers are valid
// until the next call that creates or deletes an object of that kind.
Bitmap* resolve_bitmap(HBITMAP h);
DeviceContext* resolve_dc(HDC h);
Brush* resolve_brush(HBRUSH h);

}  // namespace vl
