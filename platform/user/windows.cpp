// Windows: the table of live windows, creation and destruction, and calling
// a window's procedure.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/handles.h"
#include "gdi/objects.h"
#include "user/window_manager.h"

namespace vl {
namespace {

struct WindowTable {
    HandleTable<std::unique_ptr<Window>> windows{HandleKind::Window};
    std::vector<HWND> order;            // live windows in creation order
    HWND gone_while_created = nullptr;  // destroyed by the display during its creation
    int cascade = 0;                    // where the next default position goes
    ProcObserver observer;
};

WindowTable& registry()
{
    static WindowTable r;
    return r;
}

void set_backend_icon(const Window& w)
{
    const HICON icon = w.cls->icon_small ? w.cls->icon_small : w.cls->icon;
    const IconPicture* picture = icon_picture(icon);
    if (picture == nullptr && icon != w.cls->icon)
        picture = icon_picture(w.cls->icon);
    if (picture != nullptr)
        backend().set_window_icon(w.hwnd, IconImage{picture->width, picture->height, picture->pixels});
}

void erase_window(HWND hwnd)
{
    WindowTable& r = registry();
    std::erase(r.order, hwnd);
    r.windows.erase(hwnd);
}

// What ends with a window once its procedure has seen WM_NCDESTROY: its
// timers, anything queued for it, its DC, the back end's window, the handle.
void release_window(HWND hwnd)
{
    kill_window_timers(hwnd);
    drop_window_messages(hwnd);
    forget_window_dc(hwnd);
    backend().destroy_window(hwnd);
    erase_window(hwnd);
}

}  // namespace

Window* find_window(HWND hwnd)
{
    auto* slot = registry().windows.resolve(hwnd);
    return slot ? slot->get() : nullptr;
}

void destroy_gone_window(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return;
    w->visible = false;  // nothing of it is left on screen to hide
    if (w->creating)
        registry().gone_while_created = hwnd;
    DestroyWindow(hwnd);
}

const std::vector<HWND>& all_windows()
{
    return registry().order;
}

LRESULT call_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const Window* w = find_window(hwnd);
    if (w == nullptr || w->proc == nullptr)
        return 0;
    const WNDPROC proc = w->proc;
    if (registry().observer)
        registry().observer(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- test hooks
void set_proc_observer(ProcObserver observer)
{
    registry().observer = std::move(observer);
}

void reset_window_manager()
{
    WindowTable& r = registry();
    for (HWND hwnd : r.order)
        forget_window_dc(hwnd);
    for (HWND hwnd : std::vector<HWND>(r.order)) {
        kill_window_timers(hwnd);
        erase_window(hwnd);
    }
    reset_classes();
    r.observer = nullptr;
    r.cascade = 0;
    r.gone_while_created = nullptr;
    reset_timers();
    reset_message_queue();
}

}  // namespace vl

using vl::find_window;
using vl::registry;

extern "C" {

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    if (lpClassName == nullptr)
        return nullptr;
    const vl::WindowClass* cls = vl::find_class(lpClassName, hInstance);
    if (cls == nullptr)
        return nullptr;
    if (hWndParent != nullptr && find_window(hWndParent) == nullptr)
        return nullptr;

    auto& r = registry();
    const RECT work = vl::backend().work_area();
    if (X == CW_USEDEFAULT) {
        // Cascade new windows down and to the right from the work area's corner.
        const LONG step = 26 * (r.cascade++ % 8);
        X = work.left + step;
        Y = work.top + step;
    } else if (Y == CW_USEDEFAULT) {
        Y = work.top;
    }
    if (nWidth == CW_USEDEFAULT) {
        nWidth = static_cast<int>((std::int64_t{work.right} - work.left) * 3 / 4);
        nHeight = static_cast<int>((std::int64_t{work.bottom} - work.top) * 3 / 4);
    }

    auto w = std::make_unique<vl::Window>();
    // Within the system's limits: the position in its range, the size no
    // more than the largest a window can take.
    X = vl::clamp_coordinate(X);
    Y = vl::clamp_coordinate(Y);
    const vl::ClientSize max = vl::max_outer_size(*w);
    nWidth = std::clamp(nWidth, 0, max.width);
    nHeight = std::clamp(nHeight, 0, max.height);
    w->cls = cls;
    w->proc = cls->proc;
    w->caption = lpWindowName ? lpWindowName : "";
    w->normal_outer = RECT{X, Y, X + nWidth, Y + nHeight};
    const vl::ClientSize client = vl::client_size_of(*w, w->normal_outer);
    w->client_width = client.width;
    w->client_height = client.height;
    w->pixels.assign(static_cast<std::size_t>(w->client_width) * static_cast<std::size_t>(w->client_height),
                     vl::kBlackPixel);
    vl::attach_client_pixels(*w);
    vl::invalidate(*w, nullptr, true);
    vl::Window* raw = w.get();
    const auto value = r.windows.insert(std::move(w));
    if (value == 0)
        return nullptr;
    const HWND hwnd = vl::to_handle<HWND>(value);
    raw->hwnd = hwnd;
    r.order.push_back(hwnd);

    const vl::ClientSize max_client = vl::clamp_client_size(*raw, {INT_MAX, INT_MAX});
    vl::backend().create_window(vl::WindowDesc{hwnd, raw->caption, raw->client_width, raw->client_height,
                                               (dwStyle & WS_THICKFRAME) != 0, max_client.width, max_client.height});
    vl::set_backend_icon(*raw);

    CREATESTRUCTA cs;
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = nHeight;
    cs.cx = nWidth;
    cs.y = Y;
    cs.x = X;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;

    if (!vl::call_window_proc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        vl::call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
        vl::release_window(hwnd);
        return nullptr;
    }
    raw->creating = true;
    const LRESULT created = vl::call_window_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (vl::Window* still = find_window(hwnd))
        still->creating = false;
    if (created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (find_window(hwnd) == nullptr) {
        // Destroyed during its own creation. When the display did it (from
        // inside a message box WM_CREATE opened), the program's teardown has
        // run as for any window destroyed later, and its caller goes on to
        // the quit that teardown posted: the handle it gets is simply dead.
        if (std::exchange(r.gone_while_created, nullptr) == hwnd)
            return hwnd;
        return nullptr;
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return find_window(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    vl::Window* w = find_window(hwnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    w->destroying = true;
    if (w->visible) {
        w->visible = false;
        vl::backend().show_window(hwnd, vl::ShowState::Hidden);
    }
    vl::drop_window_messages(hwnd);
    vl::call_window_proc(hwnd, WM_DESTROY, 0, 0);
    vl::call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
    // Anything the procedure queued for it while being destroyed goes too.
    vl::release_window(hwnd);
    return TRUE;
}

}  // extern "C"
