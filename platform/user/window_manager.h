// The window manager's inside: classes, windows, the thread's message queue
// and timers, shared by the files of user/. One thread owns all of it;
// nothing here is locked.
//
// Window procedures may create and destroy windows, so no Window pointer is
// kept across a call into one: code resolves the HWND again afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vl/backend.h"
#include "vl/test_hooks.h"
#include "formats/icon_resource.h"
#include "base/pixel_view.h"
#include "gdi/window_surface.h"
#include "vl/win32.h"

namespace vl {

// Frame and caption a top-level window has around its client area, until
// the desktop says what it draws (EventKind::Framed).
inline constexpr LONG kFrameLeft = 8;
inline constexpr LONG kFrameRight = 8;
inline constexpr LONG kFrameTop = 31;
inline constexpr LONG kFrameBottom = 8;
inline constexpr RECT kDefaultFrame{kFrameLeft, kFrameTop, kFrameRight, kFrameBottom};

// Window coordinates stay in the range the system keeps them in, so that a
// position plus a size never overflows.
inline constexpr LONG kMinCoordinate = -32768;
inline constexpr LONG kMaxCoordinate = 32767;

struct WindowClass {
    std::string name;
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
};

enum class Placement : std::uint8_t { Normal, Minimized, Maximized };

struct Window {
    HWND hwnd = nullptr;
    const WindowClass* cls = nullptr;  // classes live as long as the process
    WNDPROC proc = nullptr;
    std::string caption;

    RECT normal_outer{};         // screen rectangle while neither minimised nor maximised
    RECT frame = kDefaultFrame;  // widths of the frame: left, top, right, bottom
    int client_width = 0;
    int client_height = 0;
    Placement placement = Placement::Normal;
    bool maximized_before_minimize = false;
    bool visible = false;
    bool shown_once = false;

    // The client area's pixels in the display format (base/pixel_view.h): in the back
    // end's lent buffer while it lends one (then `pixels` is empty), otherwise
    // here, client_width a row.
    std::vector<std::uint32_t> pixels;
    std::optional<PixelView> lent;
    // Those pixels as window DCs draw on them, with what drawing changed since
    // the last present (empty when the screen shows the pixels as they are).
    // Attached again whenever the pixels move.
    WindowSurface surface;
    HDC dc = nullptr;  // GetDC's DC, made on first use

    // What needs painting, as a few rectangles (they may overlap), and
    // whether the background is to be erased first.
    std::vector<RECT> invalid;
    bool erase = false;
    // What is being painted, while WM_PAINT's default processing runs.
    std::optional<std::vector<RECT>> painting;

    bool destroying = false;  // DestroyWindow has begun: no more timers or input
    bool creating = false;    // inside its WM_CREATE
    int modal_boxes = 0;      // open boxes owned by this window: input is refused
};

// ---------------------------------------------------------------- window_classes.cpp
// A class by name or atom, registered by this instance.
const WindowClass* find_class(LPCSTR name, HINSTANCE instance);
void reset_classes();

// ---------------------------------------------------------------- windows.cpp
Window* find_window(HWND hwnd);
// Destroys a window the display has already destroyed (another client did):
// the program's teardown runs, the native window is not asked to hide.
void destroy_gone_window(HWND hwnd);
// Every live window, in creation order; changes when a window is created or
// destroyed, so a loop that may call a window procedure takes a copy.
const std::vector<HWND>& all_windows();
// Calls the window's procedure (and the message observer); 0 when hwnd is gone.
LRESULT call_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- placement.cpp
struct ClientSize {
    int width = 0;
    int height = 0;
};
LONG clamp_coordinate(LONG v);
// The largest outer size a window can have: the screen's work area, where the
// back end keeps the frame on it, else the work area with the frame around
// it (the system's maximum tracking size).
ClientSize max_outer_size(const Window& w);
// A client size within 0 and what the largest outer size leaves inside the frame.
ClientSize clamp_client_size(const Window& w, ClientSize size);
// The outer rectangle at (x, y) around a client area of cw x ch, and back,
// with the window's frame.
RECT client_to_outer(const Window& w, LONG x, LONG y, int cw, int ch);
ClientSize client_size_of(const Window& w, const RECT& outer);
ShowState show_state_of(const Window& w);

// Who a placement change comes from: the back end reporting what the user
// did (it knows already), or the program (the back end is told).
enum class PlacementFrom { Backend, Program };
// Whether WM_SIZE goes out only when the size or the kind changes, or always
// (the first showing, which the program sizes its buffers by).
enum class SizeMessage { IfChanged, Always };

// Moves the window to a placement with a client size, as the user or the
// program asked.
void change_placement(HWND hwnd, Placement placement, std::optional<ClientSize> size, PlacementFrom from,
                      SizeMessage size_message);
// The desktop draws a frame of these widths: the outer size stays what the
// program asked for, and the client becomes what is inside that frame.
void change_frame(HWND hwnd, const RECT& frame);

// ---------------------------------------------------------------- invalidation.cpp
// Adds rc (client coordinates; null for all of it) to what needs painting.
void invalidate(Window& w, const RECT* rc, bool erase);
bool needs_paint(const Window& w);

// ---------------------------------------------------------------- window_dc_surface.cpp
// The DC that GetDC(hwnd) returns: one per window, made on first use, the
// same every time after, drawing on the window's surface. NULL when `hwnd`
// is not a window. ReleaseDC leaves it alive; forget_window_dc() (when the
// window is destroyed) ends it.
HDC window_dc(HWND hwnd);
void forget_window_dc(HWND hwnd);

// ---------------------------------------------------------------- lent_buffers.cpp
// The client pixels wherever they live: the back end's lent buffer or the
// core's own memory.
PixelView client_pixels(Window& w);
// Hands the client pixels, wherever they now live, to the window's surface.
void attach_client_pixels(Window& w);
// Resizes the client surface, keeping what overlaps; see lent_buffers.cpp.
void resize_surface(Window& w, int cw, int ch);
// Puts every window drawn into since its last present on screen.
void present_drawn_windows();

// ---------------------------------------------------------------- backend_events.cpp
// Applies what the back end reports (a user action on a native window).
void handle_backend_event(const Event& ev);

// ---------------------------------------------------------------- default_paint.cpp
// The default processing of WM_PAINT and WM_ERASEBKGND.
LRESULT default_paint(HWND hwnd);
LRESULT default_erase(HWND hwnd);

// ---------------------------------------------------------------- messages.cpp
DWORD message_time();
// Queues a message as input from the user (after posted messages).
void post_input(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Drops the messages queued for a window that is being destroyed.
void drop_window_messages(HWND hwnd);

enum class NextMessage { Message, Quit, Stopped };
// The thread's message loop step: waits (blocking) for the next message that
// passes the filter and takes it out of the queue. With `stop`, returns
// Stopped as soon as stop() is true, checked whenever something has happened.
NextMessage next_message(MSG& msg, HWND filter, UINT first, UINT last, const std::function<bool()>* stop);

// ---------------------------------------------------------------- timers.cpp
// The WM_TIMER of the timer due first, if any is due at `now`, passing the
// filter; its next deadline is set (missed deadlines are skipped, not queued).
std::optional<MSG> take_due_timer(TimePoint now, HWND filter);
// The earliest deadline of a timer passing the filter.
std::optional<TimePoint> next_timer_deadline(HWND filter);
void kill_window_timers(HWND hwnd);
// Whether `proc` is the callback of the timer (hwnd, id): a WM_TIMER's lParam
// is called only then, never whatever a poster put there.
bool is_timer_callback(HWND hwnd, UINT_PTR id, TIMERPROC proc);
void reset_timers();

// ---------------------------------------------------------------- message_box.cpp
// A BoxOk for this box id came from the back end.
void note_box_answered(int box);

// ---------------------------------------------------------------- icons_and_cursors.cpp
// The decoded picture of an icon handle; null for a handle that is not an icon.
const IconPicture* icon_picture(HICON icon);

// ---------------------------------------------------------------- a fresh start
// set_proc_observer, timer_count: vl/test_hooks.h.
// Forgets every window, class, queued message, quit request and timer without
// calling any window procedure: a clean start for the next test.
void reset_window_manager();
void reset_message_queue();

}  // namespace vl
