// Where a window is and how it is shown: the frame around the client area,
// the normal, minimised and maximised placements, ShowWindow, and WM_SIZE.
#include <algorithm>
#include <cstdint>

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

LONG clamp_coordinate(LONG v)
{
    return std::clamp(v, kMinCoordinate, kMaxCoordinate);
}

ClientSize max_outer_size(const Window& w)
{
    const RECT work = backend().work_area();
    const bool around = !backend().frame_stays_on_work_area();
    // In 64 bits: a back end's work area is not trusted to be small.
    auto span = [around](LONG a, LONG b, LONG frame_a, LONG frame_b) {
        const std::int64_t v = std::int64_t{b} - a + (around ? std::int64_t{frame_a} + frame_b : 0);
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, kMaxCoordinate));
    };
    return {span(work.left, work.right, w.frame.left, w.frame.right),
            span(work.top, work.bottom, w.frame.top, w.frame.bottom)};
}

ClientSize clamp_client_size(const Window& w, ClientSize size)
{
    const ClientSize max = max_outer_size(w);
    const int max_w = std::max<int>(0, max.width - w.frame.left - w.frame.right);
    const int max_h = std::max<int>(0, max.height - w.frame.top - w.frame.bottom);
    return {std::clamp(size.width, 0, max_w), std::clamp(size.height, 0, max_h)};
}

RECT client_to_outer(const Window& w, LONG x, LONG y, int cw, int ch)
{
    const ClientSize c = clamp_client_size(w, {cw, ch});
    x = clamp_coordinate(x);
    y = clamp_coordinate(y);
    return RECT{x, y, x + w.frame.left + c.width + w.frame.right, y + w.frame.top + c.height + w.frame.bottom};
}

ClientSize client_size_of(const Window& w, const RECT& outer)
{
    const std::int64_t cw = std::int64_t{outer.right} - outer.left - w.frame.left - w.frame.right;
    const std::int64_t ch = std::int64_t{outer.bottom} - outer.top - w.frame.top - w.frame.bottom;
    return clamp_client_size(w, {static_cast<int>(std::clamp<std::int64_t>(cw, 0, kMaxCoordinate)),
                                 static_cast<int>(std::clamp<std::int64_t>(ch, 0, kMaxCoordinate))});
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

void change_placement(HWND hwnd, Placement placement, std::optional<ClientSize> size, PlacementFrom from,
                      SizeMessage size_message)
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
            target = clamp_client_size(*w, *size);
        } else {
            // The frame fills the work area; the client is what is inside it.
            target = client_size_of(*w, backend().work_area());
        }
        break;
    case Placement::Normal:
        if (size) {
            w->normal_outer = client_to_outer(*w, w->normal_outer.left, w->normal_outer.top, size->width, size->height);
        }
        target = client_size_of(*w, w->normal_outer);
        break;
    }
    // A size past the limits (a user dragging the native window huge, where
    // no window manager holds it back) is held at them, on screen too.
    const bool held_back =
        size && placement == Placement::Normal && (size->width != target.width || size->height != target.height);

    if (placement == Placement::Minimized && w->placement != Placement::Minimized)
        w->maximized_before_minimize = w->placement == Placement::Maximized;

    const bool width_changed = target.width != w->client_width;
    const bool height_changed = target.height != w->client_height;
    const bool kind_changed = placement != w->placement;
    if (!width_changed && !height_changed && !kind_changed && size_message == SizeMessage::IfChanged) {
        if (held_back)  // held at the size it has already: the native window still goes back
            backend().resize_window(hwnd, target.width, target.height);
        return;
    }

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
    w->surface.note_all_changed();

    if (from == PlacementFrom::Program) {
        backend().show_window(hwnd, show_state_of(*w));
        // A maximised size is the desktop's to decide: it reports what it gave.
        if ((width_changed || height_changed) && placement == Placement::Normal)
            backend().resize_window(hwnd, target.width, target.height);
    } else if (held_back) {
        backend().resize_window(hwnd, target.width, target.height);
    }

    call_window_proc(hwnd, WM_SIZE, size_kind(placement), MAKELPARAM(target.width, target.height));
}

void change_frame(HWND hwnd, const RECT& frame)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return;
    const RECT sane{std::clamp<LONG>(frame.left, 0, 1024), std::clamp<LONG>(frame.top, 0, 1024),
                    std::clamp<LONG>(frame.right, 0, 1024), std::clamp<LONG>(frame.bottom, 0, 1024)};
    // Another client can say anything of the frame: one that would leave
    // less than half of the outer size inside it is no window manager's.
    const std::int64_t outer_w = std::int64_t{w->normal_outer.right} - w->normal_outer.left;
    const std::int64_t outer_h = std::int64_t{w->normal_outer.bottom} - w->normal_outer.top;
    if (2 * (std::int64_t{sane.left} + sane.right) > outer_w || 2 * (std::int64_t{sane.top} + sane.bottom) > outer_h)
        return;
    if (sane.left == w->frame.left && sane.top == w->frame.top && sane.right == w->frame.right &&
        sane.bottom == w->frame.bottom)
        return;
    w->frame = sane;
    // Minimised or maximised, the new client size waits for the restore,
    // which takes it from the outer rectangle.
    if (w->placement == Placement::Normal)
        change_placement(hwnd, Placement::Normal, client_size_of(*w, w->normal_outer), PlacementFrom::Program,
                         SizeMessage::IfChanged);
}

RECT outer_rect_for_client(int cw, int ch)
{
    return RECT{0, 0, kFrameLeft + cw + kFrameRight, kFrameTop + ch + kFrameBottom};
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
    vl::change_placement(hwnd, target, std::nullopt, vl::PlacementFrom::Program,
                         first ? vl::SizeMessage::Always : vl::SizeMessage::IfChanged);
    // Shown again in the state it had: the back end still has to show it.
    if (!was_visible && (w = find_window(hwnd)) != nullptr && w->visible)
        vl::backend().show_window(hwnd, vl::show_state_of(*w));
    return was_visible;
}

}  // extern "C"
