// The headless back end: no screen, a virtual clock, and a user who follows
// a script. A wait jumps the clock straight to the next scripted action or
// to the deadline, whichever comes first, so an hour of ticks runs in
// seconds, and the same script gives the same run every time.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vl/backend.h"
#include "vl/headless.h"

namespace vl::headless {
namespace {

// A nonzero box makes perform answer that box and ignore the action, so 0 can't serve as a box id.
struct Scripted {
    TimePoint at{};
    UserAction action;
    int box = 0;  // an answer to this box instead of a user action
};

// The open device, if any: shared by the back end and the stream, since
// either may go first (the stream lives in the sound service's statics).
struct AudioSlot {
    // Guards both fields below; pull_audio also holds it while the callback runs.
    std::mutex mutex;
    AudioPull pull;
    bool open = false;
};

// Starts no thread of its own: sound is pulled when a test calls pull_audio. The shared slot stays
// alive for the destructor even if the back end has already gone.
class HeadlessAudio final : public AudioStream {
public:
    HeadlessAudio(std::shared_ptr<AudioSlot> slot, AudioPull pull) : slot_(std::move(slot))
    {
        std::lock_guard lock(slot_->mutex);
        slot_->pull = std::move(pull);
        slot_->open = true;
    }
    ~HeadlessAudio() override
    {
        std::lock_guard lock(slot_->mutex);
        // Cleared under the lock, so a pull in progress ends first and a later one finds the slot
        // closed.
        slot_->pull = nullptr;
        slot_->open = false;
    }

private:
    std::shared_ptr<AudioSlot> slot_;
};

// Scripted actions turn into events in perform, wait in pending_, and leave one by one through
// wait_event. Calls from the core update the records that tests read back.
class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const Options& options) : options_(options) {}

    // Starts at zero and moves in wait_event alone, so work between two waits takes no virtual
    // time.
    TimePoint now() override { return clock_; }
    RECT work_area() override { return options_.work_area; }

    void create_window(const WindowDesc& desc) override
    {
        NativeWindow w;
        w.caption = std::string(desc.caption);
        w.client_width = desc.client_width;
        w.client_height = desc.client_height;
        windows_[desc.hwnd] = std::move(w);
        // The newest window goes last, where perform looks for the target of an action that names
        // none.
        created_.push_back(desc.hwnd);
    }

    void destroy_window(HWND hwnd) override
    {
        windows_.erase(hwnd);
        // Frees the lent memory as well, so pointers from client_buffer end with the window.
        lent_.erase(hwnd);
        std::erase(created_, hwnd);
    }

    // Records the state without queuing an event; Minimized, Maximized and Restored events come
    // from the script's actions.
    void show_window(HWND hwnd, ShowState state) override
    {
        if (auto* w = find(hwnd)) {
            switch (state) {
            case ShowState::Hidden:
                w->shown = Shown::Hidden;
                break;
            case ShowState::Normal:
                w->shown = Shown::Normal;
                break;
            case ShowState::Minimized:
                w->shown = Shown::Minimized;
                break;
            case ShowState::Maximized:
                w->shown = Shown::Maximized;
                break;
            }
        }
    }

    void resize_window(HWND hwnd, int cw, int ch) override
    {
        if (auto* w = find(hwnd)) {
            w->client_width = cw;
            w->client_height = ch;
        }
    }

    void set_window_icon(HWND hwnd, const IconImage& icon) override
    {
        if (auto* w = find(hwnd)) {
            w->icon_width = icon.width;
            w->icon_height = icon.height;
        }
    }

    // Returns false just for a lent buffer that was lost; a present to an unknown window is
    // ignored and answered with true. The changed rectangles must lie inside the picture, since
    // the copy below doesn't clip them.
    bool present(HWND hwnd, const PixelsView& pixels, std::span<const RECT> changed) override
    {
        auto* w = find(hwnd);
        if (w == nullptr)
            return true;
        // A present in place is known by its address: the view must begin at the first pixel of
        // the lent memory. Pixels from elsewhere count as an ordinary present, even while the lent
        // buffer is lost.
        if (auto it = lent_.find(hwnd); it != lent_.end() && pixels.pixels == it->second.memory.data()) {
            if (it->second.lost)
                return false;  // refused: not shown, not counted
            ++w->presents_in_place;
        }
        ++w->presents;
        w->last_present = std::chrono::duration_cast<Millis>(clock_);
        w->last_changed.assign(changed.begin(), changed.end());
        if (options_.keep_presented) {
            // A new size starts the kept picture afresh, so areas not presented since then still
            // show kNeverPresented.
            if (w->presented_width != pixels.width || w->presented_height != pixels.height) {
                w->presented_width = pixels.width;
                w->presented_height = pixels.height;
                w->presented.assign(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height),
                                    kNeverPresented);
            }
            // Source rows are stride apart, kept rows are packed. With width 304 and stride 307, a
            // rectangle at left 10, top 2 reads from 2*307+10 = 624 and writes from 2*304+10 =
            // 618. Right and bottom are exclusive.
            for (const RECT& rc : changed)
                for (LONG y = rc.top; y < rc.bottom; ++y)
                    std::copy_n(pixels.pixels + y * pixels.stride + rc.left, rc.right - rc.left,
                                w->presented.begin() + static_cast<std::ptrdiff_t>(y) * pixels.width + rc.left);
        }
        return true;
    }

    // An empty result means no buffer is lent: the option is off, the window is unknown or the
    // size is empty.
    std::optional<ClientBuffer> client_buffer(HWND hwnd, int width, int height) override
    {
        auto* w = find(hwnd);
        if (!options_.lend_client_buffers || w == nullptr || width <= 0 || height <= 0)
            return std::nullopt;
        // Rows a few pixels longer than the client, and filled with a colour
        // nobody draws, so that a core that ignores the stride or forgets to
        // fill the buffer shows it in the picture.
        constexpr int kRowPadding = 3;
        constexpr std::uint32_t kUnfilled = 0x00C0FFEE;
        Lent& l = lent_[hwnd];
        l.stride = width + kRowPadding;
        // Reuses the window's entry, so a new request overwrites the old picture and may move the
        // memory; pointers from the earlier loan must be dropped. Other windows' buffers stay
        // where they are.
        l.memory.assign(static_cast<std::size_t>(l.stride) * static_cast<std::size_t>(height), kUnfilled);
        // A new loan ends the loss, so presenting in place works again once the core has asked for
        // another buffer.
        l.lost = false;
        ++w->buffers_lent;
        return ClientBuffer{l.memory.data(), width, height, l.stride};
    }

    // Queues no event: the core learns of the loss when its next present in place is refused.
    void lose_client_buffer(HWND hwnd)
    {
        if (auto it = lent_.find(hwnd); it != lent_.end())
            it->second.lost = true;
    }

    void show_message_box(int box, HWND owner, std::string_view caption, std::string_view text) override
    {
        BoxRecord r;
        // Counts from 1 in the order shown; closed boxes keep their records, so numbers aren't
        // reused.
        r.order = static_cast<int>(boxes_.size()) + 1;
        r.owner = owner;
        r.caption = std::string(caption);
        r.text = std::string(text);
        r.shown = std::chrono::duration_cast<Millis>(clock_);
        r.open = true;
        boxes_.push_back(r);
        // Pushed together with the record, because record_of and answer_open_box pair the two
        // vectors by index.
        box_ids_.push_back(box);
        // A box shown at 500 ms with a delay of 200 ms is answered at 700 ms. Even a zero delay
        // takes effect in a later wait_event, not here.
        if (answer_delay_)
            schedule(Scripted{clock_ + *answer_delay_, {}, box});
        // Called last, so the callback can already answer this box; the scheduled answer then
        // finds it answered and does nothing. The reference points into boxes_ and holds until
        // another box is added.
        if (on_box_shown_)
            on_box_shown_(boxes_.back());
    }

    void close_message_box(int box) override
    {
        if (BoxRecord* r = record_of(box))
            r->open = false;
    }

    // Queued events go first, then script entries due by the deadline, then the deadline itself.
    // With an action at 250 ms and a deadline of 100, the clock goes to 100 and the result is
    // empty; a next call with deadline 300 stops at 250 and returns the action's event.
    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override
    {
        for (;;) {
            // One action can queue several events, as Alt+F4 does; they are handed out before the
            // clock moves again.
            if (!pending_.empty()) {
                Event e = pending_.front();
                pending_.erase(pending_.begin());
                return e;
            }
            // An action due exactly at the deadline still comes before the timeout.
            if (!script_.empty() && (!deadline || script_.front().at <= *deadline)) {
                // An entry may be scheduled for a time already past; max keeps the clock from
                // running backwards.
                clock_ = std::max(clock_, script_.front().at);
                Scripted s = script_.front();
                script_.erase(script_.begin());
                perform(s);
                // The entry may have queued nothing, for example when its window is gone, so the
                // search starts over.
                continue;
            }
            // Here the script is empty too, since without a deadline any entry would have been
            // taken above.
            if (!deadline)
                throw Stalled("the program waits for input that no script will bring");
            clock_ = std::max(clock_, *deadline);
            return std::nullopt;
        }
    }

    std::unique_ptr<AudioStream> open_audio(const AudioFormat&, AudioPull pull) override
    {
        if (!options_.audio_device)
            return nullptr;
        // Runs before the stream exists, so audio_open doesn't yet report this stream from inside
        // the callback.
        if (on_audio_open_)
            on_audio_open_();
        return std::make_unique<HeadlessAudio>(audio, std::move(pull));
    }

    // ------------------------------------------------ the session's controls
    void schedule(Scripted s)
    {
        // After everything scripted for the same moment: script order holds.
        auto it = std::upper_bound(script_.begin(), script_.end(), s.at,
                                   [](TimePoint t, const Scripted& x) { return t < x.at; });
        // Keeps script_ sorted, which wait_event relies on when it looks at the front entry alone.
        script_.insert(it, s);
    }

    // Applies to boxes shown from now on; answers already in the script stay there.
    void set_answer_delay(std::optional<Millis> d) { answer_delay_ = d; }
    void set_on_audio_open(std::function<void()> fn) { on_audio_open_ = std::move(fn); }
    void set_on_box_shown(std::function<void(const BoxRecord&)> fn) { on_box_shown_ = std::move(fn); }
    const std::vector<BoxRecord>& box_records() const { return boxes_; }

    bool answer_open_box()
    {
        // Newest box first. The test comes before the decrement, so two boxes give indices 1 and
        // 0, and an empty list gives none.
        for (std::size_t i = boxes_.size(); i-- > 0;) {
            if (boxes_[i].open && !boxes_[i].answered) {
                answer(box_ids_[i]);
                return true;
            }
        }
        return false;
    }

    // The pointer stays good until that window is destroyed, as map entries don't move when others
    // come and go.
    NativeWindow* find(HWND hwnd)
    {
        auto it = windows_.find(hwnd);
        return it == windows_.end() ? nullptr : &it->second;
    }

    std::shared_ptr<AudioSlot> audio = std::make_shared<AudioSlot>();

private:
    // The first match wins, so a reused id would find the older box. The pointer holds until
    // another box is added.
    BoxRecord* record_of(int box)
    {
        for (std::size_t i = 0; i < box_ids_.size(); ++i)
            if (box_ids_[i] == box)
                return &boxes_[i];
        return nullptr;
    }

    void answer(int box)
    {
        BoxRecord* r = record_of(box);
        // Lets a box give at most one OK, whether the script or answer_open_box gets there first.
        // The record stays open until the core calls close_message_box.
        if (r == nullptr || !r->open || r->answered)
            return;
        r->answered = std::chrono::duration_cast<Millis>(clock_);
        Event e;
        e.kind = EventKind::BoxOk;
        e.window = r->owner;
        e.box = box;
        pending_.push_back(e);
    }

    // The fill callback sets the fields particular to the kind; the others keep their defaults.
    void push(EventKind kind, HWND hwnd, auto&& fill)
    {
        Event e;
        e.kind = kind;
        e.window = hwnd;
        fill(e);
        pending_.push_back(e);
    }

    void perform(const Scripted& s)
    {
        if (s.box != 0) {
            answer(s.box);
            return;
        }
        const UserAction& a = s.action;
        HWND hwnd = a.window;
        // Resolved when the action is performed, not when it is scheduled, so it can reach a
        // window created in between.
        if (hwnd == nullptr && !created_.empty())
            hwnd = created_.back();
        NativeWindow* w = find(hwnd);
        if (w == nullptr)
            return;  // the window is gone: the user has nothing to act on
        auto none = [](Event&) {};
        using K = UserAction::Kind;
        switch (a.kind) {
        case K::Resize:
            // The record changes before the event is delivered, as on a real desktop where the
            // window has its new size by the time the program hears of it.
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
            push(EventKind::KeyDown, hwnd, [](Event& e) { e.vk = VK_MENU, e.alt = true; });
            push(EventKind::KeyDown, hwnd, [](Event& e) { e.vk = VK_F4, e.alt = true; });
            push(EventKind::KeyUp, hwnd, [](Event& e) { e.vk = VK_F4, e.alt = true; });
            // Alt is already up in its own release event, so the flag is false here, unlike in the
            // three before it.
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
            // Press and release share one point and one moment of the clock.
            push(EventKind::MouseDown, hwnd, [&](Event& e) { e.x = a.x, e.y = a.y; });
            push(EventKind::MouseUp, hwnd, [&](Event& e) { e.x = a.x, e.y = a.y; });
            break;
        case K::Expose:
            push(EventKind::Expose, hwnd, none);
            break;
        }
    }

    // A window's lent buffer: valid until the core asks for one again.
    struct Lent {
        std::vector<std::uint32_t> memory;
        std::ptrdiff_t stride = 0;
        bool lost = false;  // off the screen: presents of it are refused
    };

    Options options_;
    std::map<HWND, Lent> lent_;
    TimePoint clock_{};
    std::vector<Scripted> script_;  // sorted by time
    // Taken from the front, in the order pushed.
    std::vector<Event> pending_;
    std::map<HWND, NativeWindow> windows_;
    std::vector<HWND> created_;  // live native windows, oldest first
    std::vector<BoxRecord> boxes_;
    std::vector<int> box_ids_;  // the core's id of each record in boxes_
    std::optional<Millis> answer_delay_;
    std::function<void(const BoxRecord&)> on_box_shown_;
    std::function<void()> on_audio_open_;
};

// The headless back end last installed; owned by the back-end slot while installed.
HeadlessBackend* g_installed = nullptr;

// The installed headless back end; installs one if another back end (or the
// stand-in) is in place.
HeadlessBackend& current()
{
    // Compared as an address before any use, since g_installed may still point to a back end that
    // has been replaced and destroyed.
    if (g_installed == nullptr || &backend() != g_installed)
        install();
    return *g_installed;
}

}  // namespace

// Starts a new session: clock at zero, with no script, windows, boxes or callbacks carried over.
void install(const Options& options)
{
    auto b = std::make_unique<HeadlessBackend>(options);
    // Taken before the move below, which leaves b empty.
    g_installed = b.get();
    set_backend(std::move(b));
}

Millis now()
{
    return std::chrono::duration_cast<Millis>(current().now());
}

using Kind = UserAction::Kind;

UserAction resize(int client_width, int client_height)
{
    return {.kind = Kind::Resize, .width = client_width, .height = client_height};
}

UserAction minimize() { return {.kind = Kind::Minimize}; }
UserAction maximize() { return {.kind = Kind::Maximize}; }
UserAction restore() { return {.kind = Kind::Restore}; }
UserAction close() { return {.kind = Kind::Close}; }
UserAction alt_f4() { return {.kind = Kind::AltF4}; }
UserAction key_down(unsigned vk, bool alt) { return {.kind = Kind::KeyDown, .vk = vk, .alt = alt}; }
UserAction key_up(unsigned vk, bool alt) { return {.kind = Kind::KeyUp, .vk = vk, .alt = alt}; }
UserAction click(int x, int y) { return {.kind = Kind::Click, .x = x, .y = y}; }
UserAction expose() { return {.kind = Kind::Expose}; }

// The time is absolute on the virtual clock, not a delay from now; a past time is performed at the
// next wait that reaches the script.
void at(Millis t, UserAction a)
{
    current().schedule(Scripted{t, a, 0});
}

void answer_boxes_after(std::optional<Millis> delay)
{
    current().set_answer_delay(delay);
}

// Returns a copy, so later boxes and answers don't show in it.
std::vector<BoxRecord> boxes()
{
    return current().box_records();
}

void on_box_shown(std::function<void(const BoxRecord&)> fn)
{
    current().set_on_box_shown(std::move(fn));
}

bool answer_open_box()
{
    return current().answer_open_box();
}

std::optional<NativeWindow> native_window(HWND hwnd)
{
    NativeWindow* w = current().find(hwnd);
    if (w == nullptr)
        return std::nullopt;
    // A copy as well, kept pixels included: ask again after a tick to see what changed.
    return *w;
}

void lose_client_buffer(HWND hwnd)
{
    current().lose_client_buffer(hwnd);
}

bool audio_open()
{
    AudioSlot& slot = *current().audio;
    std::lock_guard lock(slot.mutex);
    return slot.open;
}

void on_audio_open(std::function<void()> fn)
{
    current().set_on_audio_open(std::move(fn));
}

// Runs the stream's callback on the calling thread with the slot locked. The callback must not
// open or close a stream or call audio_open, since the mutex can't be locked twice by one thread.
// With no stream open, out is left untouched.
bool pull_audio(std::span<std::byte> out)
{
    AudioSlot& slot = *current().audio;
    std::lock_guard lock(slot.mutex);
    if (!slot.open)
        return false;
    slot.pull(out);
    return true;
}

}  // namespace vl::headless
