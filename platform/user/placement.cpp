// Where a window is and how it is shown: the frame around the client area,
// the normal, minimised and maximised placements, ShowWindow, and WM_SIZE.
#include <algorithm>

#include "user/window_manager.h"

namespace vl {
namespace {

WPARAM size_kind(Placement p)
{
    switch (p) {
    case Placement::Minimized:
        return SIZE_MINIMIZED;
    case Placement::Maximized:
        return SIZE_MAXIMIZED;
    case Placement::Normal:
        break;
    }
    return SIZE_RESTORED;
}

}  // namespace

int clamp_size(int v)
{
    return std::max(v, 0);
}

RECT client_to_outer(LONG x, LONG y, int cw, int ch)
{
    return RECT{x, y, x + kFrameLeft + cw + kFrameRight, y + kFrameTop + ch + kFrameBottom};
}

int client_width_of(const RECT& outer)
{
    return clamp_size(outer.right - outer.left - kFrameLeft - kFrameRight);
}

int client_height_of(const RECT& outer)
{
    return clamp_size(outer.bottom - outer.top - kFrameTop - kFrameBottom);
}

ShowState show_state_of(const Window& w)
{
    if (!w.visible)
        return ShowState::Hidden;
    switch (w.placement) {
    case Placement::Minimized:
        return ShowState::Minimized;
    case Placement::Maximized:
        return ShowState::Maximized;
    case Placement::Normal:
        break;
    }
    return ShowState::Normal;
}

// Moves the window to a placement with a client size, as the user or the
// program asked; sends WM_SIZE when the size or the kind changes (or `force`).
// `tell_backend` is false when the change is the back end's own report.
void change_placement(HWND hwnd, Placement placement, std::optional<ClientSize> size, bool tell_backend, bool force)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return;

    ClientSize target;
    switch (placement) {
    case Placement::Minimized:
        break;
    case Placement::Maximized:
        if (size) {
            target = *size;
        } else {
            // The frame fills the work area; the client is what is inside it.
            const RECT work = backend().work_area();
            target = {client_width_of(work), client_height_of(work)};
        }
        break;
    case Placement::Normal:
        if (size) {
            w->normal_outer = client_to_outer(w->normal_outer.left, w->normal_outer.top, size->width, size->height);
        }
        target = {client_width_of(w->normal_outer), client_height_of(w->normal_outer)};
        break;
    }
    target.width = clamp_size(target.width);
    target.height = clamp_size(target.height);

    if (placement == Placement::Minimized && w->placement != Placement::Minimized)
        w->maximized_before_minimize = w->placement == Placement::Maximized;

    const bool width_changed = target.width != w->client_width;
    const bool height_changed = target.height != w->client_height;
    const bool kind_changed = placement != w->placement;
    if (!width_changed && !height_changed && !kind_changed && !force)
        return;

    if (width_changed || height_changed) {
        const int old_w = w->client_width;
        const int old_h = w->client_height;
        resize_surface(*w, target.width, target.height);
        w->client_width = target.width;
        w->client_height = target.height;
        const UINT style = w->cls->style;
        if ((width_changed && (style & CS_HREDRAW)) || (height_changed && (style & CS_VREDRAW))) {
            invalidate(*w, nullptr, true);
        } else {
            // Only what the larger size uncovers needs painting.
            const RECT right{old_w, 0, target.width, target.height};
            const RECT bottom{0, old_h, target.width, target.height};
            if (target.width > old_w)
                invalidate(*w, &right, true);
            if (target.height > old_h)
                invalidate(*w, &bottom, true);
        }
    }
    w->placement = placement;
    note_all_changed(*w);

    if (tell_backend) {
        backend().show_window(hwnd, show_state_of(*w));
        // A maximised size is the desktop's to decide: it reports what it gave.
        if ((width_changed || height_changed) && placement == Placement::Normal)
            backend().resize_window(hwnd, target.width, target.height);
    }

    call_window_proc(hwnd, WM_SIZE, size_kind(placement), MAKELPARAM(target.width, target.height));
}

RECT outer_rect_for_client(int cw, int ch)
{
    return client_to_outer(0, 0, cw, ch);
}

}  // namespace vl

using vl::find_window;

extern "C" {

BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow)
{
    vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    const BOOL was_visible = w->visible ? TRUE : FALSE;
    if (w->destroying)
        return was_visible;

    if (nCmdShow == SW_HIDE) {
        if (w->visible) {
            vl::call_window_proc(hwnd, WM_SHOWWINDOW, FALSE, 0);
            if ((w = find_window(hwnd)) != nullptr) {
                w->visible = false;
                vl::backend().show_window(hwnd, vl::ShowState::Hidden);
            }
        }
        return was_visible;
    }

    vl::Placement target;
    switch (nCmdShow) {
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
        target = vl::Placement::Normal;
        break;
    case SW_RESTORE:
        target = (w->placement == vl::Placement::Minimized && w->maximized_before_minimize) ? vl::Placement::Maximized
                                                                                           : vl::Placement::Normal;
        break;
    case SW_SHOW:
    case SW_SHOWNA:
        target = w->placement;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        target = vl::Placement::Minimized;
        break;
    case SW_SHOWMAXIMIZED:
        target = vl::Placement::Maximized;
        break;
    default:
        return was_visible;  // not a show command: nothing happens
    }

    if (!w->visible) {
        vl::call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = find_window(hwnd)) == nullptr || w->destroying)
            return was_visible;
        w->visible = true;
    }
    const bool first = !w->shown_once;
    w->shown_once = true;
    vl::change_placement(hwnd, target, std::nullopt, true, first);
    // Shown again in the state it had: the back end still has to show it.
    if (!was_visible && (w = find_window(hwnd)) != nullptr && w->visible)
        vl::backend().show_window(hwnd, vl::show_state_of(*w));
    return was_visible;
}

}  // extern "C"
