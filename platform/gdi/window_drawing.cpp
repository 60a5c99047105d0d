// Composed bands into a window's surface, compared and stored.
#include "gdi/window_drawing.h"

#include <vector>

#include "gdi/raster.h"

namespace vl {

// Takes bands until the compositor has none left, drops the parts whose colour the window already
// holds, and passes the rest of each band to one compare-and-store call.
void draw_into(WindowSurface& window, Compositor compositor)
{
    // Static, so its capacity lasts from call to call; two calls running at once would share it.
    static std::vector<raster::RowPart> stores = [] {
        std::vector<raster::RowPart> v;
        v.reserve(Compositor::kMaxParts);  // so that drawing a frame allocates nothing
        return v;
    }();
    const PixelView& win = window.pixels();
    Band band;
    while (compositor.next(band)) {
        stores.clear();
        for (const BandPart& p : band.parts) {
            const Rect rc{p.rows.x, band.y, p.rows.width, band.rows};
            if (p.colour) {
                if (window.holds(rc, *p.colour))
                    continue;
                // Recorded ahead of the store below, so the record runs ahead of the pixels until
                // copy_changed() returns.
                window.note_filling(rc, *p.colour);
            } else {
                window.note_writing(rc);
            }
            stores.push_back(p.rows);
        }
        if (!stores.empty())
            raster::copy_changed(win, band.y, band.rows, stores, window.changed_region());
    }
    window.changed_region().end_runs();
}

}  // namespace vl
