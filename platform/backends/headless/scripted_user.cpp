// The headless back end's user: actions scripted for moments of the virtual
// clock, which a wait jumps to, performed on the native windows and reported
// to the core as the desktop reports a real user's.
#include <algorithm>

#include "headless_backend.h"

namespace vl::headless {

// Runs the script against the virtual clock. wait_event() hands out pending events first, then
// jumps the clock to the next scripted entry due by the deadline and performs it, which may queue
// events for the next turn of the loop. perform() either answers a message box or updates the
// window's record and queues what the core should hear. With nothing left to do, a wait ends at
// its deadline, or throws if it has none.
std::optional<Event> HeadlessBackend::wait_event(std::optional<TimePoint> deadline)
{
    for (;;) {
        if (!pending_.empty()) {
            Event e = pending_.front();
            pending_.erase(pending_.begin());
            return e;
        }
        // An entry due exactly at the deadline still runs before the wait times out.
        if (!script_.empty() && (!deadline || script_.front().at <= *deadline)) {
            // The clock must not run back: at 300 ms, an action scripted for 200 ms runs at once
            // and the clock stays at 300.
            clock_ = std::max(clock_, script_.front().at);
            Scripted s = script_.front();
            script_.erase(script_.begin());
            perform(s);
            // Goes round again because the entry may have queued several events or none, as when
            // its window is gone.
            continue;
        }
        if (!deadline)
            throw Stalled("the program waits for input that no script will bring");
        clock_ = std::max(clock_, *deadline);
        return std::nullopt;
    }
}

void HeadlessBackend::schedule(Scripted s)
{
    // After everything scripted for the same moment: script order holds.
    auto it =
        std::upper_bound(script_.begin(), script_.end(), s.at, [](TimePoint t, const Scripted& x) { return t < x.at; });
    script_.insert(it, s);
}

void HeadlessBackend::answer(int box)
{
    BoxRecord* r = record_of(box);
    // A box is answered at most once, and an answer that comes due after the box has closed is
    // dropped.
    if (r == nullptr || !r->open || r->answered)
        return;
    r->answered = std::chrono::duration_cast<Millis>(clock_);
    Event e;
    e.kind = EventKind::BoxOk;
    e.window = r->owner;
    e.box = box;
    pending_.push_back(e);
}

void HeadlessBackend::push(EventKind kind, HWND hwnd, const std::function<void(Event&)>& fill)
{
    Event e;
    e.kind = kind;
    e.window = hwnd;
    fill(e);
    pending_.push_back(e);
}

void HeadlessBackend::perform(const Scripted& s)
{
    if (s.box != 0) {
        answer(s.box);
        return;
    }
    const UserAction& a = s.action;
    HWND hwnd = a.window;
    if (hwnd == nullptr && !created_.empty())
        hwnd = created_.back();
    NativeWindow* w = find(hwnd);
    if (w == nullptr)
        return;  // the window is gone: the user has nothing to act on
    auto none = [](Event&) {};
    using K = UserAction::Kind;
    switch (a.kind) {
    case K::Resize:
        // The record changes before the event is queued, so the native size is already the new one
        // when the core hears of it.
        w->client_width = a.width;
        w->client_height = a.height;
        w->shown = Shown::Normal;
        push(EventKind::Resized, hwnd, [&](Event& e) {
            e.width = a.width;
            e.height = a.height;
        });
        break;
    case K::Minimize:
        w->shown = Shown::Minimized;
        push(EventKind::Minimized, hwnd, none);
        break;
    case K::Maximize:
        w->shown = Shown::Maximized;
        push(EventKind::Maximized, hwnd, none);
        break;
    case K::Restore:
        w->shown = Shown::Normal;
        push(EventKind::Restored, hwnd, none);
        break;
    case K::Close:
        push(EventKind::CloseRequest, hwnd, none);
        break;
    case K::AltF4:
        // The flag follows Alt's state after each step: set for the first three events, clear once
        // Alt itself is released.
        push(EventKind::KeyDown, hwnd, [](Event& e) { e.vk = VK_MENU, e.alt = true; });
        push(EventKind::KeyDown, hwnd, [](Event& e) { e.vk = VK_F4, e.alt = true; });
        push(EventKind::KeyUp, hwnd, [](Event& e) { e.vk = VK_F4, e.alt = true; });
        push(EventKind::KeyUp, hwnd, [](Event& e) { e.vk = VK_MENU, e.alt = false; });
        break;
    case K::KeyDown:
    case K::KeyUp:
        push(a.kind == K::KeyDown ? EventKind::KeyDown : EventKind::KeyUp, hwnd, [&](Event& e) {
            e.vk = a.vk;
            e.alt = a.alt;
        });
        break;
    case K::Click:
        push(EventKind::MouseDown, hwnd, [&](Event& e) { e.x = a.x, e.y = a.y; });
        push(EventKind::MouseUp, hwnd, [&](Event& e) { e.x = a.x, e.y = a.y; });
        break;
    case K::Expose:
        w->covered = false;
        push(EventKind::Expose, hwnd, none);
        break;
    case K::Cover:
        w->covered = true;
        push(EventKind::Covered, hwnd, none);
        break;
    case K::Frame:
        push(EventKind::Framed, hwnd, [&](Event& e) { e.frame = a.frame; });
        break;
    case K::Destroy:
        // Only hides the record, which stays in windows_ and created_ until destroy_window() is
        // called.
        w->shown = Shown::Hidden;
        push(EventKind::Destroyed, hwnd, none);
        break;
    }
}

}  // namespace vl::headless
