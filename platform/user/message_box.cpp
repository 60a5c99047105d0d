// MessageBoxA: a modal box with one OK button. The back end draws it and
// takes its input; here is the modal loop, which keeps running the thread's
// messages (the owner's timer ticks among them) until OK is pressed, with
// the owner refusing input the while.
#include <algorithm>
#include <vector>

#include "user/window_manager.h"

namespace vl {
namespace {

struct Boxes {
    int next_id = 1;
    std::vector<int> answered;
};

Boxes& boxes()
{
    static Boxes b;
    return b;
}

}  // namespace

void note_box_answered(int box)
{
    boxes().answered.push_back(box);
}

}  // namespace vl

extern "C" {

int WINAPI MessageBoxA(HWND hwnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    (void)uType;  // every box has the one OK button
    if (hwnd != nullptr && vl::find_window(hwnd) == nullptr)
        return 0;

    auto& b = vl::boxes();
    const int box = b.next_id++;
    vl::backend().show_message_box(box, hwnd, lpCaption ? lpCaption : "Error", lpText ? lpText : "");
    if (vl::Window* w = vl::find_window(hwnd))
        ++w->modal_boxes;

    const std::function<bool()> answered = [&b, box] {
        return std::find(b.answered.begin(), b.answered.end(), box) != b.answered.end();
    };
    int result = IDOK;
    MSG msg;
    for (;;) {
        const vl::NextMessage next = vl::next_message(msg, nullptr, 0, 0, &answered);
        if (next == vl::NextMessage::Stopped)
            break;
        if (next == vl::NextMessage::Quit) {
            // The loop that called us must see the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    std::erase(b.answered, box);
    vl::backend().close_message_box(box);
    if (vl::Window* w = vl::find_window(hwnd))
        --w->modal_boxes;
    return result;
}

}  // extern "C"
