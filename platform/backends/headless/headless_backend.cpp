// The headless back end's record of what the core shows: native windows,
// presents and lent buffers, message boxes, the audio device.
#include <algorithm>

#include "headless_backend.h"

namespace vl::headless {
namespace {

// Records for each window what a screen would hold: size, show state, icon, counts of presents
// and, if asked, the picture itself. create_window() makes the record that later calls look up
// through find(), and an unknown handle changes nothing. client_buffer() lends pixel memory;
// present() recognises it by its address and refuses it once lose_client_buffer() has marked it
// lost. A message box leaves a record and perhaps a scheduled answer. An audio stream just raises
// and lowers a flag in a slot it shares with the back end.
class HeadlessAudio final : public AudioStream {
public:
    explicit HeadlessAudio(std::shared_ptr<AudioSlot> slot) : slot_(std::move(slot))
    {
        std::lock_guard lock(slot_->mutex);
        slot_->open = true;
    }
    ~HeadlessAudio() override
    {
        std::lock_guard lock(slot_->mutex);
        slot_->open = false;
    }

private:
    std::shared_ptr<AudioSlot> slot_;
};

}  // namespace

void HeadlessBackend::create_window(const WindowDesc& desc)
{
    NativeWindow w;
    w.caption = std::string(desc.caption);
    w.client_width = desc.client_width;
    w.client_height = desc.client_height;
    w.max_client_width = desc.max_client_width;
    w.max_client_height = desc.max_client_height;
    windows_[desc.hwnd] = std::move(w);
    created_.push_back(desc.hwnd);
}

void HeadlessBackend::destroy_window(HWND hwnd)
{
    windows_.erase(hwnd);
    // Frees the lent pixels too, so a view from client_buffer() must not be used after this.
    lent_.erase(hwnd);
    std::erase(created_, hwnd);
}

void HeadlessBackend::show_window(HWND hwnd, ShowState state)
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

void HeadlessBackend::resize_window(HWND hwnd, int cw, int ch)
{
    if (auto* w = find(hwnd)) {
        w->client_width = cw;
        w->client_height = ch;
    }
}

void HeadlessBackend::set_window_icon(HWND hwnd, const IconImage& icon)
{
    if (auto* w = find(hwnd)) {
        w->icon_width = icon.width;
        w->icon_height = icon.height;
    }
}

bool HeadlessBackend::present(HWND hwnd, const PixelView& pixels, std::span<const RECT> changed)
{
    auto* w = find(hwnd);
    // Tested before the lost flag, so a covered window accepts even a lost buffer.
    if (w == nullptr || w->covered)
        return true;  // nobody would see it
    if (auto it = lent_.find(hwnd); it != lent_.end() && pixels.words() == it->second.memory.data()) {
        if (it->second.lost)
            return false;  // refused: not shown, not counted
        ++w->presents_in_place;
    }
    ++w->presents;
    w->last_changed.assign(changed.begin(), changed.end());
    if (options_.keep_presented) {
        // A screen keeps what it showed and takes only the named rectangles.
        if (w->presented_width != pixels.width || w->presented_height != pixels.height) {
            w->presented_width = pixels.width;
            w->presented_height = pixels.height;
            w->presented.assign(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height),
                                kNeverPresented);
        }
        // Rectangles must lie inside the picture, since nothing clips them here; right and bottom
        // are exclusive. In a picture 100 wide, a rectangle from left 10 to right 30 copies 20
        // pixels of row 2 to index 210 onwards, as the copy has no row padding.
        for (const RECT& rc : changed)
            for (LONG y = rc.top; y < rc.bottom; ++y)
                std::copy_n(pixels.row32(y).data() + rc.left, rc.right - rc.left,
                            w->presented.begin() + static_cast<std::ptrdiff_t>(y) * pixels.width + rc.left);
    }
    return true;
}

std::optional<PixelView> HeadlessBackend::client_buffer(HWND hwnd, int width, int height)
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
    // A width of 100 gives rows of 103 words, so a stride of 412 bytes.
    const std::size_t row = static_cast<std::size_t>(width) + kRowPadding;
    // May move the memory and wipes what was drawn, so views lent earlier for this window end
    // here.
    l.memory.assign(row * static_cast<std::size_t>(height), kUnfilled);
    // After a loss, only a fresh loan lets presents in place succeed again.
    l.lost = false;
    ++w->buffers_lent;
    return PixelView::of_words(l.memory.data(), width, height, static_cast<std::ptrdiff_t>(row * sizeof(std::uint32_t)),
                               true);
}

void HeadlessBackend::lose_client_buffer(HWND hwnd)
{
    if (auto it = lent_.find(hwnd); it != lent_.end())
        it->second.lost = true;
}

void HeadlessBackend::show_message_box(int box, HWND owner, std::string_view caption, std::string_view text)
{
    BoxRecord r;
    r.order = static_cast<int>(boxes_.size()) + 1;
    r.owner = owner;
    r.caption = std::string(caption);
    r.text = std::string(text);
    r.shown = std::chrono::duration_cast<Millis>(clock_);
    r.open = true;
    boxes_.push_back(r);
    box_ids_.push_back(box);
    // Due by the virtual clock: a box shown at 200 ms with a delay of 50 ms has its answer due at
    // 250 ms. The id must not be 0, which perform() takes to mean a user action.
    if (answer_delay_)
        schedule(Scripted{clock_ + *answer_delay_, {}, box});
    // Called last, with the record stored and any answer queued; the reference holds only until
    // another box is added.
    if (on_box_shown_)
        on_box_shown_(boxes_.back());
}

void HeadlessBackend::close_message_box(int box)
{
    if (BoxRecord* r = record_of(box))
        r->open = false;
}

// box_ids_ runs parallel to boxes_: both grow together in show_message_box(), so one index fits
// both. The pointer lasts until the next box is shown.
BoxRecord* HeadlessBackend::record_of(int box)
{
    for (std::size_t i = 0; i < box_ids_.size(); ++i)
        if (box_ids_[i] == box)
            return &boxes_[i];
    return nullptr;
}

std::unique_ptr<AudioStream> HeadlessBackend::open_audio(const AudioFormat&, AudioPull)
{
    if (on_audio_open_)
        on_audio_open_();
    return std::make_unique<HeadlessAudio>(audio);
}

NativeWindow* HeadlessBackend::find(HWND hwnd)
{
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace vl::headless
