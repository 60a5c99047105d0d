// The desktop back end: each window is a real SDL window of the client size
// (the desktop's window manager draws the frame), the client pixels reach it
// through the window surface, user actions come back as typed events, and
// sound goes to SDL's audio device. On a desktop scaled by a whole factor N
// (2 and up) each client pixel is an N x N block of the screen's; the core
// never learns of it: sizes and positions reach it divided by N. One class;
// its members are defined by concern:
//   sdl_backend.cpp       start-up, shutdown, clock, work area
//   sdl_windows.cpp       native windows: create, destroy, show, size, icon
//   sdl_present.cpp       putting client pixels on screen, lending the surface
//   sdl_message_boxes.cpp message boxes: their windows, painting, answers
//   sdl_events.cpp        waiting for the display and turning SDL's events
//                         into the core's
//   sdl_geometry.cpp      one placement report per window and batch of events,
//                         the desktop's frame, the size limits
//   sdl_scale.cpp         the desktop's scale, and following a change of it
//   sdl_audio.cpp         the audio device
// What it does on X11 beyond SDL lives in x11/ (its README says what).
#pragma once

#include <SDL.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "box_view.h"
#include "vl/backend.h"
#include "x11/connection.h"
#include "x11/window.h"

namespace vl::sdl {

struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

// One of the core's windows as it stands on screen. `core_*` is what the core
// and the back end last agreed on; `seen_*` what SDL last reported.
struct Window {
    HWND hwnd = nullptr;
    WindowPtr sdl;
    // SDL's window units, and window-surface pixels, to a client pixel: the
    // desktop's factor on X11, where SDL knows nothing of scaling; 1 on
    // Wayland, where SDL asks the compositor for a buffer of the output's
    // scale and enlarges the surface into it.
    int units = 1;
    // The X11 window behind it (none off X11) and, at a factor, the lent
    // client pixels the server enlarges itself, made when the core asks for
    // a buffer. Goes before the native window.
    X11Window x11;
    ShowState core_state = ShowState::Hidden;
    int core_width = 0;
    int core_height = 0;
    ShowState seen_state = ShowState::Hidden;
    int max_width = 0;  // the largest client the core gives it
    int max_height = 0;
    bool frame_told = false;  // the desktop's frame has been told to the core
    bool gone = false;        // another client destroyed the native window
    bool covered = false;     // other windows cover all of it: nothing is put
    bool geometry_changed = false;
    // The window surface's pixels while the core draws in them (client_buffer).
    // SDL frees that memory only when the surface is asked for again after a
    // size change, and only this back end asks, so it stays valid until then.
    const std::uint32_t* lent = nullptr;
    // The surface the last copy went into: a new one takes every pixel.
    const SDL_Surface* copied_into = nullptr;
    const void* private_pixels = nullptr;  // the window surface's, once its segment is ours alone
    int copied_width = 0;
    int copied_height = 0;
};

struct Box {
    int id = 0;
    HWND owner = nullptr;
    WindowPtr sdl;
    int units = 1;  // as a Window's
    X11Window x11;  // the X11 window behind it; none off X11
    BoxLayout layout;
    std::string caption;
    std::string text;
    const void* private_pixels = nullptr;  // as a Window's
    bool pressed = false;                  // the mouse went down on OK and is still down
    bool gone = false;                     // another client destroyed the native window
};

// sdl_audio.cpp: audio devices are opened and let go of on threads of their
// own; these wait for those threads to be done with SDL, for as long as it
// takes or at most `limit` (false: one still is not).
void wait_for_audio_released();
bool audio_released_within(std::chrono::milliseconds limit);
// Names the program's sound streams for the desktop's mixer; before any audio
// starts, on the program's thread.
void name_audio_streams();

class SdlBackend final : public Backend {
public:
    // Starts SDL's video; null, with the reason in `error`, when no display answers.
    static std::unique_ptr<Backend> open(std::string& error);
    SdlBackend();  // on SDL started by open()
    ~SdlBackend() override;

    TimePoint now() override;
    RECT work_area() override;
    bool frame_stays_on_work_area() override;

    void create_window(const WindowDesc& desc) override;
    void destroy_window(HWND hwnd) override;
    void show_window(HWND hwnd, ShowState state) override;
    void resize_window(HWND hwnd, int client_width, int client_height) override;
    void set_window_icon(HWND hwnd, const IconImage& icon) override;

    bool present(HWND hwnd, const PixelView& p, std::span<const RECT> changed) override;
    std::optional<PixelView> client_buffer(HWND hwnd, int width, int height) override;

    void show_message_box(int box, HWND owner, std::string_view caption, std::string_view text) override;
    void close_message_box(int box) override;

    std::optional<Event> wait_event(std::optional<TimePoint> deadline) override;

    std::unique_ptr<AudioStream> open_audio(const AudioFormat& format, AudioPull pull) override;

private:
    // sdl_windows.cpp
    Window* find(HWND hwnd);
    // The window, unless another client has destroyed it: SDL is asked
    // nothing more about a window that is gone.
    Window* find_live(HWND hwnd);
    Window* find_sdl(Uint32 id);

    // sdl_present.cpp
    // SDL's window surface of `window`, its shared segment (on X11) made
    // the owner's alone when it is a new one; `private_pixels` holds what
    // was made so.
    static SDL_Surface* window_surface(SDL_Window* window, const void*& private_pixels);
    bool show_enlarged_by_server(Window& w, const PixelView& p);
    void draw_mapped(X11Mapped& mapped, SDL_Window* window, const PixelView& p, std::span<const RECT> changed,
                     int units);
    static bool holds_client_format(Uint32 format);
    static void write_row(SDL_Surface* s, std::uint8_t* to, const std::uint32_t* from, int n);
    static void copy_pixels(const PixelView& p, SDL_Surface* s, const SDL_Rect& r);
    // Copies r of p into s with each pixel an n x n block at n times r's place.
    void copy_enlarged(const PixelView& p, SDL_Surface* s, const SDL_Rect& r, int n);
    // Copies each of rects_ (in client pixels) into s at `units` surface pixels
    // a client pixel, and leaves in rects_ what that changed of s.
    void copy_rects(const PixelView& p, SDL_Surface* s, int units);
    // The changed rectangles as SDL's, clipped to w x h, in rects_.
    void clip_rects(std::span<const RECT> changed, int w, int h);

    // sdl_message_boxes.cpp
    Box* find_box(Uint32 id);
    void paint(Box& b);
    void box_window_event(Box& b, const SDL_WindowEvent& we);
    void box_key(Box& b, const SDL_KeyboardEvent& ke);
    void box_button(Box& b, const SDL_MouseButtonEvent& be);
    void answer(const Box& b);

    // sdl_events.cpp
    Event take();
    bool sleep_until_input(std::optional<TimePoint> deadline);
    bool input_waiting();
    void drain();
    void translate(const SDL_Event& e);
    void window_event(const SDL_WindowEvent& we);
    void system_event(const SDL_Event& e);
    void say_box_lost(HWND owner);
    void key_event(const SDL_KeyboardEvent& ke);
    void button_event(const SDL_MouseButtonEvent& be);

    // sdl_geometry.cpp
    void report_geometry(Window& w);
    void report_frame(Window& w);
    static bool beyond_limits(const Window& w);

    // sdl_backend.cpp: the work area in SDL's window units.
    static SDL_Rect usable_bounds();

    // sdl_scale.cpp
    // SDL's window units to a client pixel on this desktop as it now stands.
    int desktop_units();
    // Takes the desktop's scale anew after it changed: each window gets the
    // new factor and keeps its client.
    void follow_scale();
    void keep_on_work_area(Window& w);

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::map<HWND, std::unique_ptr<Window>> windows_;
    std::map<Uint32, HWND> by_id_;
    std::map<int, std::unique_ptr<Box>> boxes_;
    std::map<Uint32, int> box_by_id_;
    std::deque<Event> pending_;
    std::vector<std::uint32_t> box_pixels_;
    std::vector<SDL_Rect> rects_;
    std::vector<std::uint32_t> row_;  // one row enlarged, for copy_enlarged
    int units_ = 1;                   // desktop_units() when last asked
    X11Connection x11_;               // the X11 connection, once a window is on it
    // A call into the display since the last drain: it may have read events
    // off the connection that a look at the descriptor would not see.
    bool display_touched_ = true;
};

}  // namespace vl::sdl
