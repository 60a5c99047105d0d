// What a window DC draws on: pixels another layer owns and hands over (the
// window manager attaches its client pixels, and attaches them again when
// they move or change size), and the region drawing changed since that
// owner last took it. Drawing writes into what it was handed only the pixels
// that differ from what it holds, and notes those; while nobody can see
// them, a copy into them waits instead (deferred_drawing.h). It knows
// nothing of windows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/pixel_view.h"
#include "base/rect.h"
#include "gdi/bitmap.h"
#include "gdi/blit_op.h"
#include "gdi/changed_region.h"
#include "gdi/region.h"

namespace vl {

// A copy into a surface from a colour bitmap, recorded while nobody sees the
// surface: what the bitmap's pixels were then (the drawing that waited over
// its stored pixels), and the copy.
struct WaitingCopy {
    DeferredState source;
    PixelView stored;  // the source's stored pixels; none when `source` does not read them
    raster::BlitOp op;
};

class WindowSurface {
public:
    // Drawing lands in these Xrgb32 pixels from now on; with `shown_from`,
    // the display reads them next (a lent screen buffer).
    void attach(const PixelView& pixels)
    {
        pixels_ = pixels;
        filled_.assign(static_cast<std::size_t>(std::max(pixels.height, 0)), Filled{});
    }

    // The pixels drawing lands in; empty while there are none (0 x 0).
    const PixelView& pixels() const { return pixels_; }

    // Notes that `rc` (clipped to the pixels) was written, all of it changed.
    void note_changed(const Rect& rc)
    {
        const Rect r = Rect{0, 0, pixels_.width, pixels_.height}.clip(rc.x, rc.y, rc.right(), rc.bottom());
        if (r.empty())
            return;
        note_writing(r);
        changed_.add(edges_of(r));
    }

    // Every pixel is to be shown again.
    void note_all_changed()
    {
        changed_.clear();
        if (!pixels_.empty())
            changed_.add(RECT{0, 0, pixels_.width, pixels_.height});
    }

    // What drawing filled with one colour and nothing wrote over since, so
    // that filling it again with that colour need not read it: whether
    // every pixel of `rc` (inside the pixels) holds `pixel`.
    bool holds(const Rect& rc, std::uint32_t pixel) const;
    // Drawing is about to fill `rc` with `pixel`, or write anything into it.
    void note_filling(const Rect& rc, std::uint32_t pixel);
    void note_writing(const Rect& rc);

    // Where drawing notes the runs of pixels it changed.
    ChangedRegion& changed_region() { return changed_; }

    // What changed since forget_changed(): rectangles inside the pixels,
    // never empty, that may overlap.
    const std::vector<RECT>& changed() const { return changed_.rects(); }
    void forget_changed() { changed_.clear(); }  // keeps the memory for the next frame

    // Whether nobody can see the pixels, and the copy into them that waits
    // meanwhile; deferred_drawing.h changes both.
    bool unseen() const { return unseen_; }
    const std::optional<WaitingCopy>& waiting() const { return waiting_; }

private:
    friend struct DeferredAccess;

    // Of one row, the columns [left, right) hold `pixel`.
    struct Filled {
        int left = 0;
        int right = 0;
        std::uint32_t pixel = 0;
    };

    PixelView pixels_;
    ChangedRegion changed_;
    std::vector<Filled> filled_;  // a row each
    bool unseen_ = false;
    std::optional<WaitingCopy> waiting_;
};

}  // namespace vl
