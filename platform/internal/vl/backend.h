// The one small interface between the platform core and whatever shows the
// windows: SDL on a desktop, the headless back end in tests. Back ends, the
// entry point and the testing library include this, never the core's folders. The core owns
// every window's state (size, show state, client pixels); a back end only
// mirrors it on screen and reports what the user did, as typed events.
//
// Everything here runs on the program's one thread, except the audio pull
// callback, which the back end calls on its own audio thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/pixel_view.h"
#include "vl/win32.h"

namespace vl {

// Monotonic time since the back end started. Timer deadlines, message times
// and waits are all on this clock; the headless back end's clock is virtual.
using TimePoint = std::chrono::nanoseconds;

// A decoded icon: non-premultiplied 0xAARRGGBB, top row first, stride = width.
struct IconImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint32_t> argb;
};

// How a window is shown. The back end mirrors this; the core decides the
// client size that goes with it.
enum class ShowState : std::uint8_t { Hidden, Normal, Minimized, Maximized };

// What a window looks like when it is created: the core's handle is the key
// by which the back end's events name the window.
struct WindowDesc {
    HWND hwnd = nullptr;
    std::string_view caption;
    int client_width = 0;
    int client_height = 0;
    bool resizable = true;
    // The largest client size the core gives the window; the back end asks
    // the desktop to hold the user's sizing to it.
    int max_client_width = 0;
    int max_client_height = 0;
};

enum class EventKind : std::uint8_t {
    CloseRequest,  // the close box or the window menu's Close (WM_SYSCOMMAND SC_CLOSE)
    Resized,       // the user sized the window: width, height are the new client size
    Minimized,     // the user (or the desktop) minimised the window
    Maximized,     // maximised: width, height are the client size it now has
    Restored,      // back to normal from minimised or maximised: width, height as now
                   // (Maximized, Restored: 0 x 0 leaves the size to the core: the
                   // work area, or the size the window had before)
    KeyDown,       // vk; alt says whether Alt is held (then it is a system key)
    KeyUp,
    MouseDown,  // left button; x, y in client coordinates
    MouseUp,
    Expose,     // the screen lost the window's picture: present it again
    BoxOk,      // the user pressed OK (mouse or Enter) on message box `box`
    Destroyed,  // the native window is gone, destroyed by another client of the
                // display: the core destroys the window as DestroyWindow does
    Framed,     // the desktop draws a frame of `frame`'s widths (left, top, right,
                // bottom) around the client: the core fits the client inside the
                // outer size the program asked for
    Covered,    // other windows cover all of it: nothing of it shows until an Expose
};

struct Event {
    EventKind kind = EventKind::Expose;
    HWND window = nullptr;  // the window concerned; the owner for BoxOk
    int box = 0;            // BoxOk: the id given to show_message_box
    int width = 0;          // Resized, Maximized, Restored
    int height = 0;
    unsigned vk = 0;  // KeyDown, KeyUp: a VK_ code (VK_F4, VK_RETURN, 'A' ...)
    bool alt = false;
    int x = 0;  // MouseDown, MouseUp
    int y = 0;
    RECT frame{};  // Framed
};

// PCM for the audio device: 8-bit unsigned or 16-bit signed little-endian,
// interleaved channels.
struct AudioFormat {
    int sample_rate = 22050;
    int channels = 1;
    int bits_per_sample = 8;
};

// Fills `out` completely with the next bytes to play, in the format the
// device was opened with. Called on the back end's audio thread.
using AudioPull = std::function<void(std::span<std::byte> out)>;

// An open, playing audio device. Destroying it stops playback and guarantees
// the pull callback is not running and will not be called again; it never
// waits for the device itself.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // A stream that loses its device (the sound server restarted) and opens
    // another calls `restarted` on its audio thread before pulling for the
    // new one, so that the sound goes on from its start, not from wherever
    // the lost device left it.
    virtual void on_restart(std::function<void()> restarted) { (void)restarted; }
    // Runs `change` (the puller told of another sound, or of none) while
    // nothing is pulled, then drops what the device had queued but not yet
    // played, so that the change is heard at once however long its queue.
    virtual void replace_queued(const std::function<void()>& change) { change(); }
};

// Every method has a harmless default (no screen, no input, no device, a
// clock that stands still), so a fake back end states only what it changes.
class Backend {
public:
    virtual ~Backend() = default;

    virtual TimePoint now() { return TimePoint{}; }

    // The part of the screen a maximised window fills, in screen pixels.
    virtual RECT work_area() { return RECT{0, 0, 1024, 768}; }
    // Whether a window's frame stays on the work area: the largest outer size
    // is then the work area itself, as a desktop's window manager holds it.
    // Otherwise it is the work area with the frame around it, as the
    // system's maximum tracking size is (the page, which scrolls to the rest).
    virtual bool frame_stays_on_work_area() { return false; }

    // Windows. The native window is created hidden; show_window makes it
    // visible in a state. Calls for a window the back end does not know are
    // ignored.
    virtual void create_window(const WindowDesc&) {}
    virtual void destroy_window(HWND) {}
    virtual void show_window(HWND, ShowState) {}
    // The client size the core has given the window while it is neither
    // minimised nor maximised (the restore of an earlier size). A maximised
    // window takes the size the desktop gives it, reported as Maximized.
    virtual void resize_window(HWND, int /*client_width*/, int /*client_height*/) {}
    virtual void set_window_icon(HWND, const IconImage&) {}

    // Puts the window's client pixels (Xrgb32) on screen in one update. The core calls
    // it once for each window drawn into since the last present, just before
    // it waits for events, never after each drawing call. `pixels` may be the
    // window's lent buffer (client_buffer), which is then shown as it stands.
    // `changed` holds the rectangles (client coordinates, inside the client,
    // never empty) that differ from what the screen was last given: the back
    // end needs to show no more than those. After an expose, a size change or
    // a new lent buffer it is the whole client.
    // Returns false only for a lent buffer the back end can no longer show
    // (the native window changed size under it): the core takes its pixels
    // back into its own memory before it asks for a buffer again.
    virtual bool present(HWND, const PixelView&, std::span<const RECT> /*changed*/) { return true; }

    // Memory of exactly width x height for the window's client pixels, lent
    // by the back end: the buffer the screen itself is shown from, so that
    // drawing lands where the display reads and a present copies nothing
    // (Xrgb32, `shown_from`). Or nullopt: the core then keeps the pixels in its own
    // memory and present() copies them. The core fills a lent buffer before
    // it presents it; the buffer stays valid until the core asks again for
    // the same window or destroys it, so asking again is also how the core
    // gives one back. The core asks only for a visible, non-empty window, at
    // most once a present.
    virtual std::optional<PixelView> client_buffer(HWND, int, int) { return std::nullopt; }

    // A modal box owned by `owner` with a caption, a text and one OK button.
    // The back end draws it and reports OK as a BoxOk event for `box`; the
    // core closes it when it has seen that. Boxes may nest.
    virtual void show_message_box(int /*box*/, HWND /*owner*/, std::string_view /*caption*/, std::string_view /*text*/)
    {
    }
    virtual void close_message_box(int /*box*/) {}

    // The next user event. Returns at once if one is pending; otherwise blocks
    // (no polling, no spinning) until one comes or `deadline` passes, and
    // returns nullopt then. No deadline: wait as long as it takes. May return
    // nullopt early; the core checks its clock again.
    virtual std::optional<Event> wait_event(std::optional<TimePoint> /*deadline*/) { return std::nullopt; }

    // Opens the default output device for `format` and starts pulling.
    // Null when there is no device to be had: the caller then stays silent.
    // A device slow to answer (a sound server that hangs) is not waited for,
    // nor one that may come later (a sound server that starts after the
    // program): the stream is returned and pulls once the device answers.
    virtual std::unique_ptr<AudioStream> open_audio(const AudioFormat&, AudioPull) { return nullptr; }
};

// The process's back end. Until one is installed, a quiet stand-in with a real
// monotonic clock, no screen and no audio device serves, so the core never
// works without one.
Backend& backend();

// Puts `b` (null: the stand-in again) in the slot and returns the one it
// replaces, and nothing more. Changing back ends has an order, which
// set_backend (vl/session.h) owns: it is the only caller.
std::unique_ptr<Backend> install_backend(std::unique_ptr<Backend> b);

}  // namespace vl
