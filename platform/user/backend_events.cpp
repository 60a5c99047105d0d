// What the back end reports of a native window, applied to the core's
// window: placement changes, exposure, and the user's input as messages.
#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {

void handle_backend_event(const Event& ev)
{
    Window* w = find_window(ev.window);
    switch (ev.kind) {
    case EventKind::BoxOk:
        note_box_answered(ev.box);
        return;
    case EventKind::Covered:
        // Until it shows again, the newest frame drawn into it waits.
        if (w != nullptr)
            set_surface_seen(w->surface, false);
        return;
    case EventKind::Expose:
        if (w != nullptr) {
            set_surface_seen(w->surface, true);
            w->surface.note_all_changed();
        }
        return;
    case EventKind::Framed:
        if (w != nullptr && !w->destroying)
            change_frame(ev.window, ev.frame);
        return;
    case EventKind::Destroyed:
        // Nothing of it is left on screen; the program's teardown still runs.
        if (w != nullptr && !w->destroying)
            destroy_gone_window(ev.window);
        return;
    case EventKind::Resized:
        if (w != nullptr && !w->destroying)
            change_placement(ev.window, Placement::Normal, ClientSize{ev.width, ev.height}, PlacementFrom::Backend,
                             SizeMessage::IfChanged);
        return;
    case EventKind::Minimized:
        if (w != nullptr && !w->destroying)
            change_placement(ev.window, Placement::Minimized, std::nullopt, PlacementFrom::Backend,
                             SizeMessage::IfChanged);
        return;
    case EventKind::Maximized:
    case EventKind::Restored: {
        if (w == nullptr || w->destroying)
            return;
        std::optional<ClientSize> size;
        if (ev.width > 0 && ev.height > 0)
            size = ClientSize{ev.width, ev.height};
        Placement p = ev.kind == EventKind::Maximized ? Placement::Maximized : Placement::Normal;
        change_placement(ev.window, p, size, PlacementFrom::Backend, SizeMessage::IfChanged);
        return;
    }
    default:
        break;
    }

    // Input: refused while the window is disabled by a box it owns, as a
    // disabled window gets no input.
    if (w == nullptr || w->destroying || w->modal_boxes > 0)
        return;
    const LPARAM alt_context = ev.alt ? (LPARAM{1} << 29) : 0;
    switch (ev.kind) {
    case EventKind::CloseRequest:
        post_input(ev.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case EventKind::KeyDown:
        post_input(ev.window, ev.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, ev.vk, 1 | alt_context);
        break;
    case EventKind::KeyUp:
        // Repeat count 1, previous state down, transition up.
        post_input(ev.window, ev.alt ? WM_SYSKEYUP : WM_KEYUP, ev.vk,
                   1 | alt_context | (LPARAM{1} << 30) | static_cast<LPARAM>(std::uint32_t{1} << 31));
        break;
    case EventKind::MouseDown:
        post_input(ev.window, WM_LBUTTONDOWN, 0x0001 /* left button down */, MAKELPARAM(ev.x, ev.y));
        break;
    case EventKind::MouseUp:
        post_input(ev.window, WM_LBUTTONUP, 0, MAKELPARAM(ev.x, ev.y));
        break;
    default:
        break;
    }
}

}  // namespace vl
