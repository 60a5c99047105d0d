// The browser back end: each window is drawn by the page (page.js) as the
// desktop frames it, its client pixels go to a canvas of the client's own
// size, the page's input comes back as typed events, and sound goes to
// WebAudio (web_audio.cpp). The program's one thread waits by yielding to
// the browser until its next deadline or the next event.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "vl/backend.h"
#include "web_audio.h"
#include "vl/web.h"

// clang-format off
EM_JS(double, vl_page_now_ms, (), { return performance.now(); });
EM_JS(void, vl_page_work_area, (int* size), {
    var a = VlPage.workArea();
    HEAP32[size >> 2] = a[0];
    HEAP32[(size >> 2) + 1] = a[1];
});
EM_JS(void, vl_page_create_window, (int hwnd, const char* caption, int length, int width, int height, int resizable), {
    VlPage.createWindow(hwnd, UTF8ToString(caption, length), width, height, !!resizable);
});
EM_JS(void, vl_page_destroy_window, (int hwnd), { VlPage.destroyWindow(hwnd); });
EM_JS(void, vl_page_show_window, (int hwnd, int state), { VlPage.showWindow(hwnd, state); });
EM_JS(void, vl_page_resize_window, (int hwnd, int width, int height), { VlPage.resizeWindow(hwnd, width, height); });
EM_JS(void, vl_page_set_icon, (int hwnd, const void* rgba, int width, int height), {
    VlPage.setIcon(hwnd, HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, vl_page_present, (int hwnd, const void* rgba, int width, int height, const int* rects, int count), {
    VlPage.present(hwnd, HEAPU8, rgba, width, height, HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count));
});
EM_JS(void, vl_page_show_box, (int box, int owner, const char* caption, int caption_length, const char* text,
                               int text_length), {
    VlPage.showBox(box, owner, UTF8ToString(caption, caption_length), UTF8ToString(text, text_length));
});
EM_JS(void, vl_page_close_box, (int box), { VlPage.closeBox(box); });
EM_JS(int, vl_page_take_event, (int* out), {
    var e = VlPage.take();
    if (!e) return 0;
    var o = out >> 2;
    HEAP32[o] = e.kind;
    HEAP32[o + 1] = e.hwnd || 0;
    HEAP32[o + 2] = e.box || 0;
    HEAP32[o + 3] = e.width || 0;
    HEAP32[o + 4] = e.height || 0;
    HEAP32[o + 5] = e.vk || 0;
    HEAP32[o + 6] = e.alt ? 1 : 0;
    HEAP32[o + 7] = e.x || 0;
    HEAP32[o + 8] = e.y || 0;
    return 1;
});
EM_ASYNC_JS(void, vl_page_sleep, (double ms), { await VlPage.sleep(ms); });
EM_JS(void, vl_page_ended, (int code), { VlPage.ended(code); });
// clang-format on

namespace vl {
namespace {

// page.js numbers the events and show states as these enums do.
static_assert(static_cast<int>(EventKind::CloseRequest) == 0 && static_cast<int>(EventKind::Restored) == 4 &&
              static_cast<int>(EventKind::MouseUp) == 8 && static_cast<int>(EventKind::BoxOk) == 10);
static_assert(static_cast<int>(ShowState::Hidden) == 0 && static_cast<int>(ShowState::Maximized) == 3);

int id_of(HWND hwnd)
{
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND hwnd_of(int id)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<unsigned>(id)));
}

// Client pixels (0x00RRGGBB, white with every bit set) to the canvas's
// bytes: red, green, blue, opaque; only inside `r`.
void to_rgba(const PixelView& p, const RECT& r, std::vector<std::uint32_t>& out)
{
    for (LONG y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* s = p.row32(y).data();
        std::uint32_t* d = out.data() + static_cast<std::ptrdiff_t>(y) * p.width;
        for (LONG x = r.left; x < r.right; ++x) {
            const std::uint32_t v = s[x];
            d[x] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
        }
    }
}

// A put has a cost of its own beside its pixels': up to this many pixels that
// did not change are put again rather than start another.
constexpr LONG kPutSlack = 8192;

LONG area_of(const RECT& r)
{
    return (r.right - r.left) * (r.bottom - r.top);
}

// The changed rectangles (the core's come top to bottom), inside the client,
// gathered into a few larger ones: neighbours go into one while that puts
// few pixels that did not change.
void gather(std::span<const RECT> changed, int width, int height, std::vector<RECT>& out)
{
    out.clear();
    for (const RECT& c : changed) {
        const RECT r{std::max<LONG>(c.left, 0), std::max<LONG>(c.top, 0), std::min<LONG>(c.right, width),
                     std::min<LONG>(c.bottom, height)};
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        if (!out.empty()) {
            RECT& g = out.back();
            const RECT u{std::min(g.left, r.left), std::min(g.top, r.top), std::max(g.right, r.right),
                         std::max(g.bottom, r.bottom)};
            if (area_of(u) <= area_of(g) + area_of(r) + kPutSlack) {
                g = u;
                continue;
            }
        }
        out.push_back(r);
    }
}

// Sound streams are fed from the program's thread, so the back end keeps
// the open ones to pump while it waits.
class PumpedStream final : public AudioStream {
public:
    PumpedStream(std::unique_ptr<web::WebAudioStream> s, std::vector<web::WebAudioStream*>& list)
        : stream_(std::move(s)), list_(list)
    {
        list_.push_back(stream_.get());
    }
    ~PumpedStream() override { std::erase(list_, stream_.get()); }

private:
    std::unique_ptr<web::WebAudioStream> stream_;
    std::vector<web::WebAudioStream*>& list_;
};

// While sound plays the wait comes back at least this often to feed it.
constexpr auto kPumpPeriod = std::chrono::milliseconds(250);

class WebBackend final : public Backend {
public:
    TimePoint now() override
    {
        const double ms = vl_page_now_ms() - start_ms_;
        return std::chrono::duration_cast<TimePoint>(std::chrono::duration<double, std::milli>(ms));
    }

    RECT work_area() override
    {
        int size[2] = {1024, 768};
        vl_page_work_area(size);
        return RECT{0, 0, size[0], size[1]};
    }

    void create_window(const WindowDesc& d) override
    {
        vl_page_create_window(id_of(d.hwnd), d.caption.data(), static_cast<int>(d.caption.size()), d.client_width,
                              d.client_height, d.resizable ? 1 : 0);
    }

    void destroy_window(HWND hwnd) override { vl_page_destroy_window(id_of(hwnd)); }

    void show_window(HWND hwnd, ShowState state) override { vl_page_show_window(id_of(hwnd), static_cast<int>(state)); }

    void resize_window(HWND hwnd, int width, int height) override
    {
        if (width > 0 && height > 0)
            vl_page_resize_window(id_of(hwnd), width, height);
    }

    void set_window_icon(HWND hwnd, const IconImage& icon) override
    {
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.argb.size() < static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
            return;
        std::vector<std::uint32_t> rgba(icon.argb.begin(), icon.argb.begin() + icon.width * icon.height);
        for (std::uint32_t& v : rgba)
            v = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
        vl_page_set_icon(id_of(hwnd), rgba.data(), icon.width, icon.height);
    }

    // The page keeps the last picture in its canvas: only what changed is
    // converted and put, in a few rectangles around it. The canvas reads the
    // converted client straight from this module's memory.
    bool present(HWND hwnd, const PixelView& p, std::span<const RECT> changed) override
    {
        if (p.pixels == nullptr || p.width <= 0 || p.height <= 0 || changed.empty())
            return true;
        const std::size_t size = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
        // Only the rectangles are read: the rest of the buffer may be another window's.
        if (rgba_.size() < size)
            rgba_.resize(size);
        gather(changed, p.width, p.height, puts_);
        if (puts_.empty())
            return true;
        put_rects_.clear();
        for (const RECT& r : puts_) {
            to_rgba(p, r, rgba_);
            put_rects_.insert(put_rects_.end(),
                              {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                               static_cast<int>(r.bottom - r.top)});
        }
        vl_page_present(id_of(hwnd), rgba_.data(), p.width, p.height, put_rects_.data(),
                        static_cast<int>(puts_.size()));
        return true;
    }

    void show_message_box(int box, HWND owner, std::string_view caption, std::string_view text) override
    {
        vl_page_show_box(box, id_of(owner), caption.data(), static_cast<int>(caption.size()), text.data(),
                         static_cast<int>(text.size()));
    }

    void close_message_box(int box) override { vl_page_close_box(box); }

    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override
    {
        for (;;) {
            for (web::WebAudioStream* s : streams_)
                s->pump(now());
            if (std::optional<Event> e = take())
                return e;
            const TimePoint t = now();
            if (deadline && *deadline <= t)
                return std::nullopt;
            TimePoint until = deadline.value_or(t + std::chrono::hours(1));
            if (!streams_.empty())
                until = std::min(until, t + kPumpPeriod);
            // Sleep to the deadline itself: a timer's next deadline follows
            // from the last, so the wake-up decides how steady the steps are.
            vl_page_sleep(std::chrono::duration<double, std::milli>(until - t).count());
            if (std::optional<Event> e = take())
                return e;
            if (deadline && *deadline <= now())
                return std::nullopt;
        }
    }

    std::unique_ptr<AudioStream> open_audio(const AudioFormat& format, AudioPull pull) override
    {
        auto s = web::open_web_audio(format, std::move(pull), now());
        if (!s)
            return nullptr;
        return std::make_unique<PumpedStream>(std::move(s), streams_);
    }

private:
    static std::optional<Event> take()
    {
        int f[9] = {};
        if (vl_page_take_event(f) == 0)
            return std::nullopt;
        Event e;
        e.kind = static_cast<EventKind>(f[0]);
        e.window = hwnd_of(f[1]);
        e.box = f[2];
        e.width = f[3];
        e.height = f[4];
        e.vk = static_cast<unsigned>(f[5]);
        e.alt = f[6] != 0;
        e.x = f[7];
        e.y = f[8];
        return e;
    }

    double start_ms_ = vl_page_now_ms();
    std::vector<std::uint32_t> rgba_;
    std::vector<RECT> puts_;
    std::vector<int> put_rects_;  // x, y, width, height of each
    std::vector<web::WebAudioStream*> streams_;
};

}  // namespace

std::unique_ptr<Backend> make_web_backend()
{
    return std::make_unique<WebBackend>();
}

void report_exit(int code)
{
    vl_page_ended(code);
}

}  // namespace vl
