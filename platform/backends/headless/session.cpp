// The headless session's controls (vl/headless.h): installing a fresh back
// end, scripting the user, and reading what the back end was shown.
#include "headless_backend.h"
#include "vl/session.h"

namespace vl::headless {
namespace {

// The headless back end last installed; owned by the back-end slot while installed.
HeadlessBackend* g_installed = nullptr;

// The installed headless back end; installs one if another back end (or the
// stand-in) is in place.
HeadlessBackend& current()
{
    if (g_installed == nullptr || &backend() != g_installed)
        install();
    return *g_installed;
}

}  // namespace

void install(const Options& options)
{
    auto b = std::make_unique<HeadlessBackend>(options);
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

UserAction minimize()
{
    return {.kind = Kind::Minimize};
}
UserAction maximize()
{
    return {.kind = Kind::Maximize};
}
UserAction restore()
{
    return {.kind = Kind::Restore};
}
UserAction close()
{
    return {.kind = Kind::Close};
}
UserAction alt_f4()
{
    return {.kind = Kind::AltF4};
}
UserAction key_down(unsigned vk, bool alt)
{
    return {.kind = Kind::KeyDown, .vk = vk, .alt = alt};
}
UserAction key_up(unsigned vk, bool alt)
{
    return {.kind = Kind::KeyUp, .vk = vk, .alt = alt};
}
UserAction click(int x, int y)
{
    return {.kind = Kind::Click, .x = x, .y = y};
}
UserAction expose()
{
    return {.kind = Kind::Expose};
}
UserAction cover()
{
    return {.kind = Kind::Cover};
}
UserAction destroy_native()
{
    return {.kind = Kind::Destroy};
}
UserAction frame(LONG left, LONG top, LONG right, LONG bottom)
{
    return {.kind = Kind::Frame, .frame = RECT{left, top, right, bottom}};
}

void at(Millis t, UserAction a)
{
    current().schedule(Scripted{t, a, 0});
}

void answer_boxes_after(std::optional<Millis> delay)
{
    current().set_answer_delay(delay);
}

std::vector<BoxRecord> boxes()
{
    return current().box_records();
}

void on_box_shown(std::function<void(const BoxRecord&)> fn)
{
    current().set_on_box_shown(std::move(fn));
}

std::optional<NativeWindow> native_window(HWND hwnd)
{
    NativeWindow* w = current().find(hwnd);
    if (w == nullptr)
        return std::nullopt;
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

}  // namespace vl::headless
