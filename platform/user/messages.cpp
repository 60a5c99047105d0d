// The thread's message queue and the calls that move messages: posting,
// sending, the blocking fetch, translation, dispatch and default processing.
//
// A fetch takes, in this order: posted messages, the quit request, input,
// paints, timer ticks. Between messages the thread waits in the back end
// until the next timer deadline, and shows what was drawn just before.
#include <deque>

#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {
namespace {

// The most posted messages a queue holds, as the system's default quota:
// a post past it fails rather than letting the queue grow without bound.
constexpr std::size_t kPostedMessageLimit = 10'000;

struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quit_code = 0;
};

Queue& queue()
{
    static Queue q;
    return q;
}

bool in_range(UINT msg, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

// A null filter takes messages for every window of the thread and for none.
bool passes(const MSG& m, HWND filter, UINT first, UINT last)
{
    return (filter == nullptr || m.hwnd == filter) && in_range(m.message, first, last);
}

bool take_from(std::deque<MSG>& from, MSG& out, HWND filter, UINT first, UINT last)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (passes(*it, filter, first, last)) {
            out = *it;
            from.erase(it);
            return true;
        }
    }
    return false;
}

MSG make_msg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = message_time();
    return m;
}

std::optional<MSG> take_paint(HWND filter, UINT first, UINT last)
{
    if (!in_range(WM_PAINT, first, last))
        return std::nullopt;
    for (HWND hwnd : all_windows()) {
        const Window* w = find_window(hwnd);
        if (w != nullptr && (filter == nullptr || hwnd == filter) && needs_paint(*w))
            return make_msg(hwnd, WM_PAINT, 0, 0);
    }
    return std::nullopt;
}

// The character a key gives, for the keys that give one.
std::optional<char> key_char(WPARAM vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char>('a' + (vk - 'A'));
    if ((vk >= '0' && vk <= '9') || vk == ' ')
        return static_cast<char>(vk);
    switch (vk) {
    case 0x08:  // backspace
    case 0x09:  // tab
    case VK_RETURN:
    case VK_ESCAPE:
        return static_cast<char>(vk);
    default:
        return std::nullopt;
    }
}

}  // namespace

DWORD message_time()
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(backend().now()).count());
}

void post_input(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    queue().input.push_back(make_msg(hwnd, msg, wParam, lParam));
}

void drop_window_messages(HWND hwnd)
{
    std::erase_if(queue().posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(queue().input, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void reset_message_queue()
{
    queue() = Queue{};
}

NextMessage next_message(MSG& msg, HWND filter, UINT first, UINT last, const std::function<bool()>* stop)
{
    Queue& q = queue();
    bool just_waited = false;
    for (;;) {
        // What the user did since the last look, without waiting; a wait that
        // has just timed out has looked already.
        if (!just_waited) {
            while (auto ev = backend().wait_event(backend().now()))
                handle_backend_event(*ev);
        }
        just_waited = false;
        if (stop != nullptr && (*stop)())
            return NextMessage::Stopped;

        if (take_from(q.posted, msg, filter, first, last))
            return msg.message == WM_QUIT ? NextMessage::Quit : NextMessage::Message;
        if (q.quit && in_range(WM_QUIT, first, last)) {
            q.quit = false;
            msg = make_msg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0);
            return NextMessage::Quit;
        }
        if (take_from(q.input, msg, filter, first, last))
            return NextMessage::Message;
        if (auto paint = take_paint(filter, first, last)) {
            msg = *paint;
            return NextMessage::Message;
        }
        if (in_range(WM_TIMER, first, last)) {
            if (auto tick = take_due_timer(backend().now(), filter)) {
                msg = *tick;
                return NextMessage::Message;
            }
        }

        // Nothing to do: show what was drawn, then sleep until the next tick
        // is due or the user does something.
        present_drawn_windows();
        std::optional<TimePoint> deadline;
        if (in_range(WM_TIMER, first, last))
            deadline = next_timer_deadline(filter);
        if (auto ev = backend().wait_event(deadline))
            handle_backend_event(*ev);
        else
            just_waited = true;
    }
}

}  // namespace vl

extern "C" {

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (lpMsg == nullptr)
        return -1;
    if (hWnd != nullptr && vl::find_window(hWnd) == nullptr)
        return -1;
    return vl::next_message(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, nullptr) == vl::NextMessage::Quit ? FALSE
                                                                                                          : TRUE;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != nullptr && vl::find_window(hwnd) == nullptr)
        return FALSE;
    if (vl::queue().posted.size() >= vl::kPostedMessageLimit)
        return FALSE;
    vl::queue().posted.push_back(vl::make_msg(hwnd, Msg, wParam, lParam));
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return vl::call_window_proc(hwnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode)
{
    vl::queue().quit = true;
    vl::queue().quit_code = nExitCode;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
        if (auto c = vl::key_char(lpMsg->wParam))
            PostMessageA(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<unsigned char>(*c),
                         lpMsg->lParam);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        // A timer with a callback calls it instead of the window procedure.
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        if (vl::is_timer_callback(lpMsg->hwnd, lpMsg->wParam, proc)) {
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
            return 0;
        }
    }
    if (lpMsg->hwnd == nullptr)
        return 0;
    return vl::call_window_proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (vl::find_window(hwnd) == nullptr)
        return 0;
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT:
        return vl::default_paint(hwnd);
    case WM_ERASEBKGND:
        return vl::default_erase(hwnd);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close, as its window menu's Close does.
        if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29)))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

}  // extern "C"
