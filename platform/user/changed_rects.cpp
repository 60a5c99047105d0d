// What of a window's pixels changed since the screen was last given them:
// the rectangles drawn into, merged while they are few and bounded when they
// are many, so a present sends the display little more than was drawn.
#include "user/rect_pieces.h"
#include "user/window_manager.h"

namespace vl {

void note_changed(Window& w, const RECT& rc)
{
    const RECT r = clip_to_client(rc, w.client_width, w.client_height);
    if (!is_empty(r))
        add_piece(w.changed, r);
}

void note_all_changed(Window& w)
{
    w.changed.clear();
    if (w.client_width > 0 && w.client_height > 0)
        w.changed.push_back(RECT{0, 0, w.client_width, w.client_height});
}

}  // namespace vl
