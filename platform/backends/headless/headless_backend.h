// The headless back end's class: a virtual clock, a scripted user, and the
// back end's own record of each native window, box and audio device.
//   headless_backend.cpp  windows, presents, lent buffers, boxes, audio
//   scripted_user.cpp     the script, the clock's jumps, the user's actions
//   session.cpp           the vl::headless controls tests call (vl/headless.h)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vl/backend.h"
#include "vl/headless.h"

namespace vl::headless {

struct Scripted {
    TimePoint at{};
    UserAction action;
    int box = 0;  // an answer to this box instead of a user action
};

// The open device, if any: shared by the back end and the stream, since
// either may go first (the stream lives in the sound service's statics).
struct AudioSlot {
    std::mutex mutex;
    bool open = false;
};

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const Options& options) : options_(options) {}

    TimePoint now() override { return clock_; }
    RECT work_area() override { return options_.work_area; }
    bool frame_stays_on_work_area() override { return true; }  // as the desktop's

    void create_window(const WindowDesc& desc) override;
    void destroy_window(HWND hwnd) override;
    void show_window(HWND hwnd, ShowState state) override;
    void resize_window(HWND hwnd, int cw, int ch) override;
    void set_window_icon(HWND hwnd, const IconImage& icon) override;
    bool present(HWND hwnd, const PixelView& pixels, std::span<const RECT> changed) override;
    std::optional<PixelView> client_buffer(HWND hwnd, int width, int height) override;
    void show_message_box(int box, HWND owner, std::string_view caption, std::string_view text) override;
    void close_message_box(int box) override;
    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override;
    std::unique_ptr<AudioStream> open_audio(const AudioFormat&, AudioPull) override;

    // ------------------------------------------------ the session's controls
    void lose_client_buffer(HWND hwnd);
    void schedule(Scripted s);
    void set_answer_delay(std::optional<Millis> d) { answer_delay_ = d; }
    void set_on_audio_open(std::function<void()> fn) { on_audio_open_ = std::move(fn); }
    void set_on_box_shown(std::function<void(const BoxRecord&)> fn) { on_box_shown_ = std::move(fn); }
    const std::vector<BoxRecord>& box_records() const { return boxes_; }
    NativeWindow* find(HWND hwnd);

    std::shared_ptr<AudioSlot> audio = std::make_shared<AudioSlot>();

private:
    BoxRecord* record_of(int box);
    void answer(int box);
    void push(EventKind kind, HWND hwnd, const std::function<void(Event&)>& fill);
    void perform(const Scripted& s);

    // A window's lent buffer: valid until the core asks for one again.
    struct Lent {
        std::vector<std::uint32_t> memory;
        bool lost = false;  // off the screen: presents of it are refused
    };

    Options options_;
    std::map<HWND, Lent> lent_;
    TimePoint clock_{};
    std::vector<Scripted> script_;  // sorted by time
    std::vector<Event> pending_;
    std::map<HWND, NativeWindow> windows_;
    std::vector<HWND> created_;  // live native windows, oldest first
    std::vector<BoxRecord> boxes_;
    std::vector<int> box_ids_;  // the core's id of each record in boxes_
    std::optional<Millis> answer_delay_;
    std::function<void(const BoxRecord&)> on_box_shown_;
    std::function<void()> on_audio_open_;
};

}  // namespace vl::headless
