// The SDL back end's wait for the display, and SDL's events turned into the
// core's.
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "sdl_backend.h"
#include "virtual_keys.h"
#include "x11/faults.h"
#include "x11/resources.h"
#include "x11/wait.h"

namespace vl::sdl {

std::optional<Event> SdlBackend::wait_event(std::optional<TimePoint> deadline)
{
    if (!pending_.empty())
        return take();
    // A look without waiting right after a wait that found nothing, with
    // no call to the display since: only new input can be there to see.
    if (deadline && *deadline <= now() && !display_touched_ && !input_waiting())
        return std::nullopt;
    drain();
    if (!pending_.empty())
        return take();
    if (!sleep_until_input(deadline))
        return std::nullopt;  // nothing came, or a look without waiting: it has been had
    drain();
    if (!pending_.empty())
        return take();
    return std::nullopt;
}

Event SdlBackend::take()
{
    Event e = pending_.front();
    pending_.pop_front();
    return e;
}

// Waits for the display's next event. On X11 that is its connection
// becoming readable, waited for in one ppoll with the deadline to the
// nanosecond; SDL's own wait takes whole milliseconds, so a tick would
// come up to a millisecond late or, rounded down, wake the thread twice.
// Either way the thread sleeps between ticks; this wait ends once per
// tick (strace shows one timed-out ppoll a tick). drain() has just
// emptied Xlib's queue, so nothing can be waiting unseen behind the
// descriptor. Returns false when nothing came before the deadline (or
// it had already passed): then there is nothing to drain either, which
// spares a tick's wake-up a pass through SDL's event pump.
bool SdlBackend::sleep_until_input(std::optional<TimePoint> deadline)
{
    std::optional<std::chrono::nanoseconds> timeout;
    if (deadline)
        timeout = std::max(TimePoint::zero(), *deadline - now());
    if (timeout && timeout->count() == 0)
        return false;
    if (x11_.found())
        return sdl::wait_readable(x11_.fd, timeout);
    int ms = -1;
    if (timeout)
        ms = static_cast<int>(std::min<std::int64_t>((timeout->count() + 999'999) / 1'000'000, 1 << 30));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms) == 0)
        return false;
    translate(e);
    return true;
}

// Whether the display has sent something or SDL has queued an event.
bool SdlBackend::input_waiting()
{
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
        return true;
    return !x11_.found() || sdl::wait_readable(x11_.fd, std::chrono::nanoseconds::zero());
}

// Reads what the display sent in one pass of SDL's pump (each pass asks
// the connection several times), then takes SDL's queue as it stands.
void SdlBackend::drain()
{
    display_touched_ = false;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        translate(e);
    for (auto& [hwnd, w] : windows_) {
        report_frame(*w);
        report_geometry(*w);
    }
}

void SdlBackend::translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        window_event(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key_event(e.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        button_event(e.button);
        break;
    case SDL_SYSWMEVENT:
        system_event(e);
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // The program takes no drops and SDL is told so; should one come
        // all the same, its text is SDL's memory, given to us to free.
        SDL_free(e.drop.file);
        break;
    case SDL_QUIT:
        // Asked for by no one here (no signal handlers, no quit on the last
        // window): SDL's Wayland driver says so when its connection breaks.
        end_for_lost_display("the Wayland display");
    default:
        break;
    }
}

void SdlBackend::window_event(const SDL_WindowEvent& we)
{
    if (Box* b = find_box(we.windowID)) {
        box_window_event(*b, we);
        return;
    }
    Window* w = find_sdl(we.windowID);
    if (w == nullptr || w->gone)
        return;
    switch (we.event) {
    case SDL_WINDOWEVENT_CLOSE:
        pending_.push_back(Event{.kind = EventKind::CloseRequest, .window = w->hwnd});
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        pending_.push_back(Event{.kind = EventKind::Expose, .window = w->hwnd});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        w->seen_state = ShowState::Minimized;
        w->geometry_changed = true;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->seen_state = ShowState::Maximized;
        w->geometry_changed = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        w->seen_state = ShowState::Normal;
        w->geometry_changed = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        w->geometry_changed = true;
        break;
    default:
        break;
    }
}

// Another client of the display destroyed a native window (a misbehaving
// window manager, xdotool windowclose): the core's window goes as if
// destroyed, a box as if answered. SDL is told at once that the window is
// no longer mapped, and nothing asks SDL about it again but its
// destruction; the server's refusals of what was already sent are ignored
// by the error handler.
void SdlBackend::system_event(const SDL_Event& e)
{
    if (x11_resources_changed(e)) {
        follow_scale();
        return;
    }
    bool covered = false;
    if (const std::uint64_t xid = x11_visibility_change(e, covered); xid != 0) {
        for (auto& [hwnd, w] : windows_) {
            if (!w->x11.is(xid) || w->covered == covered)
                continue;
            w->covered = covered;
            // While covered the core need not draw into the window; what
            // shows again is the picture of now, all of it, at once.
            pending_.push_back(Event{.kind = covered ? EventKind::Covered : EventKind::Expose, .window = w->hwnd});
        }
        return;
    }
    const std::uint64_t xid = x11_destroyed_window(e);
    if (xid == 0)
        return;
    for (auto& [hwnd, w] : windows_) {
        if (w->x11.is(xid) && !w->gone) {
            w->gone = true;
            w->x11.forget_mapped(w->sdl.get());
            say_box_lost(hwnd);
            pending_.push_back(Event{.kind = EventKind::Destroyed, .window = hwnd});
            return;
        }
    }
    for (auto& [id, b] : boxes_) {
        if (b->x11.is(xid) && !b->gone) {
            b->gone = true;
            b->x11.forget_mapped(b->sdl.get());
            answer(*b);
            return;
        }
    }
}

// A box whose owner goes with it closes unanswered, and the reader never
// sees what it said: it goes to stderr instead, on one line.
void SdlBackend::say_box_lost(HWND owner)
{
    for (const auto& [id, b] : boxes_) {
        if (b->owner != owner || b->gone)
            continue;
        std::string text = b->text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::fprintf(stderr, "%s: the window was destroyed with its message box \"%s\" open: %s\n",
                     program_invocation_short_name, b->caption.c_str(), text.c_str());
        std::fflush(stderr);
        return;
    }
}

void SdlBackend::key_event(const SDL_KeyboardEvent& ke)
{
    const bool down = ke.type == SDL_KEYDOWN;
    if (Box* b = find_box(ke.windowID)) {
        box_key(*b, ke);
        return;
    }
    Window* w = find_sdl(ke.windowID);
    const unsigned vk = virtual_key(ke.keysym.sym);
    if (w == nullptr || vk == 0)
        return;
    pending_.push_back(Event{.kind = down ? EventKind::KeyDown : EventKind::KeyUp,
                             .window = w->hwnd,
                             .vk = vk,
                             .alt = (ke.keysym.mod & KMOD_ALT) != 0});
}

void SdlBackend::button_event(const SDL_MouseButtonEvent& be)
{
    if (be.button != SDL_BUTTON_LEFT)
        return;
    const bool down = be.type == SDL_MOUSEBUTTONDOWN;
    if (Box* b = find_box(be.windowID)) {
        box_button(*b, be);
        return;
    }
    Window* w = find_sdl(be.windowID);
    if (w == nullptr)
        return;
    pending_.push_back(Event{.kind = down ? EventKind::MouseDown : EventKind::MouseUp,
                             .window = w->hwnd,
                             .x = be.x / w->units,
                             .y = be.y / w->units});
}

}  // namespace vl::sdl
