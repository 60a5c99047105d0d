// The headless back end: a virtual clock that waits take no real time on, a
// scripted user, and the back end's own view of each window, box and audio
// device. Native-only; the program never calls these. Test windows, their
// pixels and the message log are in the testing library (vl/testing.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "vl/win32.h"

namespace vl::headless {

// ---------------------------------------------------------------- the headless session
using Millis = std::chrono::milliseconds;

struct Options {
    RECT work_area{0, 0, 1920, 1040};
    // Keep a copy of each window's last presented picture (costs a copy a present).
    bool keep_presented = false;
    // Lend each window memory for its client pixels, as a desktop back end
    // lends its screen buffer, with rows longer than the client is wide;
    // otherwise the window manager keeps the pixels in its own memory.
    bool lend_client_buffers = false;
};

// Installs a fresh headless back end with its virtual clock at 0, and forgets
// every window, class, queued message and timer of an earlier session.
void install(const Options& options = {});

// Virtual time since install().
Millis now();

// Thrown from the program's wait when it waits for something no script will
// bring (no timer, no scripted action, a box nobody answers): the test would
// otherwise hang.
struct Stalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the scripted user does. Without a window the action goes to the
// newest window still there when its time comes.
struct UserAction {
    enum class Kind {
        Resize,
        Minimize,
        Maximize,
        Restore,
        Close,
        AltF4,
        KeyDown,
        KeyUp,
        Click,
        Expose,
        Cover,
        Destroy,
        Frame
    };
    Kind kind = Kind::Close;
    int width = 0;  // Resize: the new client size
    int height = 0;
    unsigned vk = 0;  // KeyDown, KeyUp
    bool alt = false;
    int x = 0;  // Click
    int y = 0;
    RECT frame{};  // Frame: left, top, right, bottom
    HWND window = nullptr;
};

UserAction resize(int client_width, int client_height);
UserAction minimize();
UserAction maximize();
UserAction restore();
UserAction close();  // the close box
UserAction alt_f4();
UserAction key_down(unsigned vk, bool alt = false);
UserAction key_up(unsigned vk, bool alt = false);
UserAction click(int x, int y);
// The screen loses the window's picture; a covered window shows again.
UserAction expose();
// Another window covers all of the window: presents show nothing of it until
// the next expose.
UserAction cover();
// Another client of the display destroys the native window.
UserAction destroy_native();
// The desktop says it draws a frame of these widths around the window.
UserAction frame(LONG left, LONG top, LONG right, LONG bottom);

// Does `action` when the virtual clock reaches `at`; actions at the same time
// happen in the order they were scripted.
void at(Millis at, UserAction action);

// Every message box is answered (OK by Enter) this long after it appears;
// none: boxes wait until a script answers them, and a program left waiting
// on one stalls.
void answer_boxes_after(std::optional<Millis> delay);

struct BoxRecord {
    int order = 0;  // 1 for the first box of the session
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    Millis shown{};
    std::optional<Millis> answered;
    bool open = false;
};

std::vector<BoxRecord> boxes();

// Called when a box appears, before the program's modal loop runs: lets a
// test look at the state of things at that moment.
void on_box_shown(std::function<void(const BoxRecord&)> fn);

// What the kept picture holds where no present has put anything.
inline constexpr std::uint32_t kNeverPresented = 0x00BADBAD;

// How the back end shows a window.
enum class Shown { Hidden, Normal, Minimized, Maximized };

struct NativeWindow {
    std::string caption;
    int client_width = 0;
    int client_height = 0;
    int max_client_width = 0;  // the limit the core gave it at creation
    int max_client_height = 0;
    Shown shown = Shown::Hidden;
    int icon_width = 0;  // 0 when the window has no icon
    int icon_height = 0;
    std::size_t presents = 0;
    std::size_t buffers_lent = 0;       // with lend_client_buffers: buffers handed out
    std::size_t presents_in_place = 0;  // presents of the lent buffer, shown without a copy
    // With keep_presented: the picture on screen, which, as on a display,
    // takes only the changed rectangles of each present; a present of
    // another size starts from a picture of kNeverPresented.
    std::vector<std::uint32_t> presented;
    int presented_width = 0;
    int presented_height = 0;
    std::vector<RECT> last_changed;  // the rectangles the last present named
    bool covered = false;            // covered whole: presents are not shown (nor counted)
};

// The back end's view of a window; empty for one it does not know (or no
// longer knows: destroyed).
std::optional<NativeWindow> native_window(HWND hwnd);

// The desktop takes the window's lent buffer off the screen, as it does when
// it sizes the native window: the next present of that buffer is refused.
void lose_client_buffer(HWND hwnd);

// ---------------------------------------------------------------- audio
// Whether the program has an audio device open. The headless device never
// pulls: what the sound service plays is tested against a device of its own.
bool audio_open();

// Called when the program opens the audio device, before it starts pulling.
void on_audio_open(std::function<void()> fn);

}  // namespace vl::headless
