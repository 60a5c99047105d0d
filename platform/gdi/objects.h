// Drawing objects of the native platform: bitmaps, device contexts and
// brushes, each owned by a checked handle table (base/handles.h).
//
// Pixel formats
//   Xrgb32: the display format, one 32-bit word per pixel, 0x00RRGGBB, except
//           that white is 0xFFFFFFFF: white has every bit set and black none,
//           which the bitwise raster operations rely on. pixel_from_colorref()
//           converts; use it for every pixel made
//           from a colour (a DIB's palette entry, a DC's text colour).
//   Mono1:  one bit per pixel, rows MSB-first (the leftmost pixel is bit 7 of
//           the row's first byte); 1 is white, 0 black. Bits past the width in
//           a row's last byte are kept zero.
// Rows are top-down and start at 4-byte boundaries in both formats.
//
// Window DCs draw on a surface the window manager hands them (window_surface.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <array>
#include <span>

#include "vl/win32.h"

namespace vl {

enum class PixelFormat { Mono1, Xrgb32 };

inline constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBlackPixel = 0x00000000u;

inline constexpr std::uint32_t pixel_from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    return rgb == 0x00FFFFFFu ? kWhitePixel : rgb;
}

inline constexpr std::uint32_t pixel_from_colorref(COLORREF c)
{
    return pixel_from_rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c >> 16));
}

// Bytes in one row of a bitmap of this width (rows padded to 4 bytes); 0 for
// a width the platform refuses.
std::size_t row_stride(int width, PixelFormat format);

// A view of pixels the raster primitives draw on. Does not own the memory.
struct Surface {
    std::byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    PixelFormat format = PixelFormat::Xrgb32;
    // Memory the display server reads next (a window's lent screen buffer):
    // copies into it go past this core's cache instead of through it.
    bool shown_from = false;

    std::span<std::byte> row(int y) const
    {
        return {pixels + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(stride)};
    }

    // The pixels of row y of an Xrgb32 surface.
    std::span<std::uint32_t> row32(int y) const
    {
        return {reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride),
                static_cast<std::size_t>(width)};
    }

    bool empty() const { return width <= 0 || height <= 0; }
};

// A blit into a bitmap that is recorded and not yet done (deferred_drawing.h):
// the same operands raster::blit takes, with the colours as they were.
struct PendingBlit {
    int x = 0;  // the destination rectangle, inside the bitmap
    int y = 0;
    int width = 0;
    int height = 0;
    Surface source;  // the stored pixels of another bitmap
    int source_dx = 0;
    int source_dy = 0;
    std::uint8_t rop = 0;
    std::uint32_t pattern = 0;
    std::uint32_t mono_zero = 0;
    std::uint32_t mono_one = 0;
    std::uint32_t source_bk = 0;
};

// The blits recorded into one bitmap, in order; a fixed number, so recording
// one never allocates.
struct PendingBlits {
    static constexpr std::size_t kCapacity = 16;
    std::array<PendingBlit, kCapacity> items{};
    std::size_t count = 0;

    bool empty() const { return count == 0; }
    bool full() const { return count == kCapacity; }
    void clear() { count = 0; }
    void push_back(const PendingBlit& p) { items[count++] = p; }
    const PendingBlit* begin() const { return items.data(); }
    const PendingBlit* end() const { return items.data() + count; }
};

// A bitmap's pixels are its stored pixels, or `uniform` everywhere when that
// is set, with `pending` done over them in order. Code that reads or writes
// the stored pixels settles the bitmap first (deferred_drawing.h).
struct Bitmap {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Xrgb32;
    std::ptrdiff_t stride = 0;
    std::unique_ptr<std::byte[]> storage;  // height * stride bytes
    HDC selected_into = nullptr;           // the one DC holding it, if any
    bool stock = false;                    // the shared default bitmap: never deleted
    std::optional<std::uint32_t> uniform;  // every pixel this (black at creation)
    PendingBlits pending;

    // The stored pixels, which are the bitmap's own only once it is settled.
    Surface stored() const { return Surface{storage.get(), width, height, stride, format}; }
};

enum class DcKind { Memory, Window };

class WindowSurface;

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    WindowSurface* surface = nullptr;  // Window DCs: what it draws on, owned by the window manager
    HWND window = nullptr;      // Window DCs: whose surface that is, as a name only
    HBITMAP bitmap = nullptr;   // Memory DCs: the selected bitmap (the default bitmap at first)
    HBRUSH brush = nullptr;     // the selected brush (the white stock brush at first)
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

// Writable view of a live bitmap's pixels (e.g. for filling it from a DIB),
// settled for writing; empty for a null, stale or non-bitmap handle.
std::optional<Surface> bitmap_surface(HBITMAP bitmap);

// The shared 1x1 Mono1 bitmap every new memory DC starts with.
HBITMAP default_bitmap();

// The object tables, for code inside platform/ only. The pointers are valid
// until the next call that creates or deletes an object of that kind.
Bitmap* resolve_bitmap(HBITMAP h);
DeviceContext* resolve_dc(HDC h);
Brush* resolve_brush(HBRUSH h);

}  // namespace vl
