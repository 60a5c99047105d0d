// The desktop back end: each window is a real SDL window of the client size
// (the desktop's window manager draws the frame), the client pixels reach it
// through the window surface, user actions come back as typed events, and
// sound goes to SDL's audio device.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vl/backend.h"
#include "box_view.h"
#include "x11_wait.h"

namespace vl {
namespace {

using sdl::BoxLayout;

// Key codes the core understands (the system's virtual-key numbers).
constexpr unsigned kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11,
                   kVkMenu = 0x12, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22,
                   kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
                   kVkInsert = 0x2D, kVkDelete = 0x2E, kVkF1 = 0x70;

unsigned virtual_key(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + static_cast<unsigned>(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + static_cast<unsigned>(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return kVkF1 + static_cast<unsigned>(k - SDLK_F1);
    switch (k) {
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    default: return 0;
    }
}

struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// One of the core's windows as it stands on screen. `core_*` is what the core
// and the back end last agreed on; `seen_*` what SDL last reported.
struct Window {
    HWND hwnd = nullptr;
    WindowPtr sdl;
    ShowState core_state = ShowState::Hidden;
    int core_width = 0;
    int core_height = 0;
    ShowState seen_state = ShowState::Hidden;
    bool geometry_changed = false;
    // The window surface's pixels while the core draws in them (client_buffer).
    // SDL frees that memory only when the surface is asked for again after a
    // size change, and only this back end asks, so it stays valid until then.
    const std::uint32_t* lent = nullptr;
};

struct Box {
    int id = 0;
    HWND owner = nullptr;
    WindowPtr sdl;
    BoxLayout layout;
    bool pressed = false;  // the mouse went down on OK and is still down
};

// Plays through one SDL audio device, pulling from the sound service.
class SdlAudioStream final : public AudioStream {
public:
    explicit SdlAudioStream(AudioPull pull) : pull_(std::move(pull)) {}
    ~SdlAudioStream() override
    {
        // Closing waits for the audio thread to leave the callback.
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        // Each stream holds one use of the audio subsystem, taken by open_audio.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const AudioFormat& f)
    {
        SDL_AudioSpec want{};
        want.freq = f.sample_rate;
        want.format = f.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(f.channels);
        // A background loop needs no low latency: a large buffer wakes the
        // audio thread about five times a second at 22,050 Hz.
        want.samples = 4096;
        want.callback = &SdlAudioStream::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the hardware takes, so
        // the callback always works in the sound's own format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0)
            return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len)
    {
        auto* s = static_cast<SdlAudioStream*>(self);
        s->pull_(std::span(reinterpret_cast<std::byte*>(stream), static_cast<std::size_t>(len)));
    }

    AudioPull pull_;
    SDL_AudioDeviceID device_ = 0;
};

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA tells stderr at length that a machine has no sound card before SDL
// can say so; for this program a machine without sound is ordinary, so the
// library SDL is about to load gets a handler that keeps quiet.
void quiet_alsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // stays loaded for SDL
    if (lib == nullptr)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* set = dlsym(lib, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(&ignore_alsa_message);
}

class SdlBackend final : public Backend {
public:
    static std::unique_ptr<Backend> open(std::string& error)
    {
        // The window surface must not be a GL texture: on X11 that path
        // recreates the native window the first time a surface is asked for.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SIGINT and SIGTERM end the process as usual instead of turning into
        // an SDL quit event nobody asked for.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Closing goes through each window's close request, never a global quit.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // A small animation is no reason to keep the screen saver away.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // A click that activates the message box also presses its button.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            const char* why = SDL_GetError();
            error = why != nullptr && *why != '\0' ? why : "no video driver could start";
            return nullptr;
        }
        // When no desktop answers, SDL falls back to drivers that show
        // nothing. Those serve only someone who asks for them by name.
        const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && (driver == "offscreen" || driver == "dummy")) {
            // A display busy with other clients has been seen to turn one
            // start away; ask X11 by name a couple more times before giving
            // up, and keep its reason for the message.
            std::string why = "no X11 or Wayland display answered";
            SDL_VideoQuit();
            for (int attempt = 0; attempt < 2; ++attempt) {
                SDL_Delay(200);
                if (SDL_VideoInit("x11") == 0)
                    return std::make_unique<SdlBackend>();
                const char* x11 = SDL_GetError();
                if (x11 != nullptr && *x11 != '\0')
                    why = std::string("no X11 or Wayland display answered (X11: ") + x11 + ")";
            }
            SDL_Quit();
            error = why;
            return nullptr;
        }
        return std::make_unique<SdlBackend>();
    }

    ~SdlBackend() override
    {
        // set_backend has closed the sound service's device on this SDL.
        boxes_.clear();
        windows_.clear();
        SDL_Quit();
    }

    TimePoint now() override
    {
        return std::chrono::duration_cast<TimePoint>(std::chrono::steady_clock::now() - start_);
    }

    RECT work_area() override
    {
        SDL_Rect r{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &r) != 0)
            SDL_GetDisplayBounds(0, &r);
        return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
    }

    void create_window(const WindowDesc& desc) override
    {
        display_touched_ = true;
        const std::string caption(desc.caption);
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (desc.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        WindowPtr w(SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     std::max(1, desc.client_width), std::max(1, desc.client_height), flags));
        if (!w)
            return;
        if (x11_fd_ < 0)
            x11_fd_ = sdl::x11_connection_fd(w.get());
        auto win = std::make_unique<Window>();
        win->hwnd = desc.hwnd;
        win->core_width = desc.client_width;
        win->core_height = desc.client_height;
        by_id_[SDL_GetWindowID(w.get())] = desc.hwnd;
        win->sdl = std::move(w);
        windows_[desc.hwnd] = std::move(win);
    }

    void destroy_window(HWND hwnd) override
    {
        display_touched_ = true;
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        by_id_.erase(SDL_GetWindowID(it->second->sdl.get()));
        windows_.erase(it);
        std::erase_if(pending_, [hwnd](const Event& e) { return e.window == hwnd && e.kind != EventKind::BoxOk; });
    }

    void show_window(HWND hwnd, ShowState state) override
    {
        display_touched_ = true;
        Window* w = find(hwnd);
        if (w == nullptr)
            return;
        SDL_Window* s = w->sdl.get();
        const ShowState before = w->core_state;
        w->core_state = state;
        // What the core asked for is what SDL should report back: no echo.
        w->seen_state = state;
        switch (state) {
        case ShowState::Hidden:
            SDL_HideWindow(s);
            break;
        case ShowState::Normal:
            SDL_ShowWindow(s);
            if (before == ShowState::Minimized || before == ShowState::Maximized)
                SDL_RestoreWindow(s);
            break;
        case ShowState::Minimized:
            SDL_ShowWindow(s);
            SDL_MinimizeWindow(s);
            break;
        case ShowState::Maximized:
            SDL_ShowWindow(s);
            SDL_MaximizeWindow(s);
            break;
        }
    }

    void resize_window(HWND hwnd, int client_width, int client_height) override
    {
        display_touched_ = true;
        Window* w = find(hwnd);
        if (w == nullptr || client_width <= 0 || client_height <= 0)
            return;
        w->core_width = client_width;
        w->core_height = client_height;
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl.get(), &cw, &ch);
        if (cw != client_width || ch != client_height)
            SDL_SetWindowSize(w->sdl.get(), client_width, client_height);
    }

    void set_window_icon(HWND hwnd, const IconImage& icon) override
    {
        display_touched_ = true;
        Window* w = find(hwnd);
        if (w == nullptr || icon.width <= 0 || icon.height <= 0 ||
            icon.argb.size() < static_cast<std::size_t>(icon.width) * icon.height)
            return;
        // SDL copies the pixels; the surface only borrows them for the call.
        std::unique_ptr<SDL_Surface, SurfaceDeleter> s(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(icon.argb.data()), icon.width, icon.height, 32, icon.width * 4,
            SDL_PIXELFORMAT_ARGB8888));
        if (s)
            SDL_SetWindowIcon(w->sdl.get(), s.get());
    }

    bool present(HWND hwnd, const PixelsView& p) override
    {
        display_touched_ = true;
        Window* w = find(hwnd);
        if (w == nullptr || p.pixels == nullptr || p.width <= 0 || p.height <= 0)
            return true;
        const Uint32 flags = SDL_GetWindowFlags(w->sdl.get());
        if ((flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
            return true;
        if (w->lent != nullptr && p.pixels == w->lent) {
            // Drawn in place. SDL refuses the update once the window's size
            // has changed: the surface is then no longer the window's.
            return SDL_UpdateWindowSurface(w->sdl.get()) == 0;
        }
        // Asking for the surface may replace the memory lent before.
        w->lent = nullptr;
        SDL_Surface* surface = SDL_GetWindowSurface(w->sdl.get());
        if (surface == nullptr)
            return true;
        // The window may already have another size than the picture (the
        // user is sizing it): copy what both cover.
        const int cw = std::min(p.width, surface->w);
        const int ch = std::min(p.height, surface->h);
        copy_pixels(p, surface, cw, ch);
        SDL_UpdateWindowSurface(w->sdl.get());
        return true;
    }

    // Lends the window surface itself when it holds the core's pixel format
    // and has the core's size, so that a present is only the display's update.
    std::optional<ClientBuffer> client_buffer(HWND hwnd, int width, int height) override
    {
        display_touched_ = true;
        Window* w = find(hwnd);
        if (w == nullptr)
            return std::nullopt;
        w->lent = nullptr;  // asking again gives back what was lent before
        SDL_Surface* s = SDL_GetWindowSurface(w->sdl.get());
        if (s == nullptr || s->w != width || s->h != height || SDL_MUSTLOCK(s) || s->pitch % 4 != 0 ||
            !holds_client_format(s->format->format))
            return std::nullopt;
        auto* pixels = static_cast<std::uint32_t*>(s->pixels);
        w->lent = pixels;
        return ClientBuffer{pixels, width, height, s->pitch / 4};
    }

    void show_message_box(int box, HWND owner, std::string_view caption, std::string_view text) override
    {
        display_touched_ = true;
        auto b = std::make_unique<Box>();
        b->id = box;
        b->owner = owner;
        b->layout = sdl::lay_out_box(text, std::max(240, (work_area().right - work_area().left) * 2 / 3));
        const std::string title(caption);
        int x = static_cast<int>(SDL_WINDOWPOS_CENTERED), y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
        Window* o = find(owner);
        if (o != nullptr && (SDL_GetWindowFlags(o->sdl.get()) & SDL_WINDOW_SHOWN) != 0) {
            int ox = 0, oy = 0, ow = 0, oh = 0;
            SDL_GetWindowPosition(o->sdl.get(), &ox, &oy);
            SDL_GetWindowSize(o->sdl.get(), &ow, &oh);
            x = ox + (ow - b->layout.width) / 2;
            y = oy + (oh - b->layout.height) / 2;
        }
        b->sdl.reset(SDL_CreateWindow(title.c_str(), x, y, b->layout.width, b->layout.height, SDL_WINDOW_HIDDEN));
        if (!b->sdl) {
            // A box that cannot be shown cannot be answered: count it as
            // answered, or the caller would wait for ever.
            pending_.push_back(Event{.kind = EventKind::BoxOk, .window = owner, .box = box});
            return;
        }
        if (o != nullptr)
            SDL_SetWindowModalFor(b->sdl.get(), o->sdl.get());
        SDL_ShowWindow(b->sdl.get());
        SDL_RaiseWindow(b->sdl.get());
        if (x11_fd_ < 0)
            x11_fd_ = sdl::x11_connection_fd(b->sdl.get());
        box_by_id_[SDL_GetWindowID(b->sdl.get())] = box;
        Box& ref = *b;
        boxes_[box] = std::move(b);
        paint(ref);
    }

    void close_message_box(int box) override
    {
        display_touched_ = true;
        auto it = boxes_.find(box);
        if (it == boxes_.end())
            return;
        box_by_id_.erase(SDL_GetWindowID(it->second->sdl.get()));
        boxes_.erase(it);
    }

    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override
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

    std::unique_ptr<AudioStream> open_audio(const AudioFormat& format, AudioPull pull) override
    {
        quiet_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        // The stream owns this use of the subsystem from here on; dropping a
        // stream that found no device lets the subsystem go again, or its
        // device-watching thread would wake ten times a second for nothing.
        auto s = std::make_unique<SdlAudioStream>(std::move(pull));
        if (!s->open(format))
            return nullptr;  // no device: the caller stays silent
        return s;
    }

private:
    Window* find(HWND hwnd)
    {
        auto it = windows_.find(hwnd);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    Window* find_sdl(Uint32 id)
    {
        auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : find(it->second);
    }

    Box* find_box(Uint32 id)
    {
        auto it = box_by_id_.find(id);
        if (it == box_by_id_.end())
            return nullptr;
        auto b = boxes_.find(it->second);
        return b == boxes_.end() ? nullptr : b->second.get();
    }

    Event take()
    {
        Event e = pending_.front();
        pending_.pop_front();
        return e;
    }

    // The client pixels are 0x??RRGGBB; as XRGB8888 the top byte is not read.
    static bool holds_client_format(Uint32 format)
    {
        return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    }

    static void copy_pixels(const PixelsView& p, SDL_Surface* s, int w, int h)
    {
        if (SDL_MUSTLOCK(s))
            SDL_LockSurface(s);
        if (holds_client_format(s->format->format)) {
            // The surface is shared memory that the display server reads next.
            auto* rows = static_cast<std::uint8_t*>(s->pixels);
            for (int y = 0; y < h; ++y)
                raster::copy_streamed(reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * s->pitch),
                                      p.pixels + y * p.stride, w);
            raster::end_streamed_copies();
        } else {
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, p.pixels, static_cast<int>(p.stride * 4), s->format->format,
                              s->pixels, s->pitch);
        }
        if (SDL_MUSTLOCK(s))
            SDL_UnlockSurface(s);
    }

    void paint(Box& b)
    {
        display_touched_ = true;
        SDL_Surface* surface = SDL_GetWindowSurface(b.sdl.get());
        if (surface == nullptr)
            return;
        sdl::paint_box(b.layout, b.pressed, box_pixels_);
        const PixelsView view{box_pixels_.data(), b.layout.width, b.layout.height, b.layout.width};
        copy_pixels(view, surface, std::min(surface->w, b.layout.width), std::min(surface->h, b.layout.height));
        SDL_UpdateWindowSurface(b.sdl.get());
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
    bool sleep_until_input(std::optional<TimePoint> deadline)
    {
        std::optional<std::chrono::nanoseconds> timeout;
        if (deadline)
            timeout = std::max(TimePoint::zero(), *deadline - now());
        if (timeout && timeout->count() == 0)
            return false;
        if (x11_fd_ >= 0)
            return sdl::wait_readable(x11_fd_, timeout);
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
    bool input_waiting()
    {
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
            return true;
        return x11_fd_ < 0 || sdl::wait_readable(x11_fd_, std::chrono::nanoseconds::zero());
    }

    // Reads what the display sent in one pass of SDL's pump (each pass asks
    // the connection several times), then takes SDL's queue as it stands.
    void drain()
    {
        display_touched_ = false;
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            translate(e);
        for (auto& [hwnd, w] : windows_)
            report_geometry(*w);
    }

    void translate(const SDL_Event& e)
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
        default:
            break;
        }
    }

    void window_event(const SDL_WindowEvent& we)
    {
        if (Box* b = find_box(we.windowID)) {
            if (we.event == SDL_WINDOWEVENT_EXPOSED)
                paint(*b);
            else if (we.event == SDL_WINDOWEVENT_CLOSE)
                answer(*b);  // the box's own close box means OK too
            return;
        }
        Window* w = find_sdl(we.windowID);
        if (w == nullptr)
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

    // After a batch of SDL events, tells the core at most one change of state
    // or size per window: on X11 a maximise arrives as a size and a state
    // change in either order, and the core should see one maximise.
    void report_geometry(Window& w)
    {
        if (!w.geometry_changed)
            return;
        w.geometry_changed = false;
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w.sdl.get(), &cw, &ch);
        const bool resized = cw != w.core_width || ch != w.core_height;
        Event e{.window = w.hwnd, .width = cw, .height = ch};
        switch (w.seen_state) {
        case ShowState::Hidden:
            return;
        case ShowState::Minimized:
            if (w.core_state == ShowState::Minimized)
                return;
            e.kind = EventKind::Minimized;
            e.width = e.height = 0;
            w.core_state = ShowState::Minimized;
            pending_.push_back(e);
            return;
        case ShowState::Maximized:
            if (w.core_state == ShowState::Maximized && !resized)
                return;
            e.kind = EventKind::Maximized;
            break;
        case ShowState::Normal:
            if (w.core_state != ShowState::Normal)
                e.kind = EventKind::Restored;
            else if (resized)
                e.kind = EventKind::Resized;
            else
                return;
            break;
        }
        w.core_state = w.seen_state;
        w.core_width = cw;
        w.core_height = ch;
        pending_.push_back(e);
    }

    void key_event(const SDL_KeyboardEvent& ke)
    {
        const bool down = ke.type == SDL_KEYDOWN;
        if (Box* b = find_box(ke.windowID)) {
            const SDL_Keycode k = ke.keysym.sym;
            if (down && (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE))
                answer(*b);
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

    void button_event(const SDL_MouseButtonEvent& be)
    {
        if (be.button != SDL_BUTTON_LEFT)
            return;
        const bool down = be.type == SDL_MOUSEBUTTONDOWN;
        if (Box* b = find_box(be.windowID)) {
            // As with any button: it is pressed where the mouse went down and
            // counts only if the mouse also comes up on it.
            const bool on_button = b->layout.button.contains(be.x, be.y);
            if (down && on_button) {
                b->pressed = true;
                paint(*b);
            } else if (!down && b->pressed) {
                b->pressed = false;
                paint(*b);
                if (on_button)
                    answer(*b);
            }
            return;
        }
        Window* w = find_sdl(be.windowID);
        if (w == nullptr)
            return;
        pending_.push_back(
            Event{.kind = down ? EventKind::MouseDown : EventKind::MouseUp, .window = w->hwnd, .x = be.x, .y = be.y});
    }

    void answer(const Box& b)
    {
        pending_.push_back(Event{.kind = EventKind::BoxOk, .window = b.owner, .box = b.id});
    }

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::map<HWND, std::unique_ptr<Window>> windows_;
    std::map<Uint32, HWND> by_id_;
    std::map<int, std::unique_ptr<Box>> boxes_;
    std::map<Uint32, int> box_by_id_;
    std::deque<Event> pending_;
    std::vector<std::uint32_t> box_pixels_;
    int x11_fd_ = -1;
    // A call into the display since the last drain: it may have read events
    // off the connection that a look at the descriptor would not see.
    bool display_touched_ = true;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(std::string& error)
{
    return SdlBackend::open(error);
}

}  // namespace vl
