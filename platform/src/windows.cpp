// Window classes and windows: registration, creation and destruction, show
// states and sizes, invalidation and the client surface window DCs draw on.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "handles.h"
#include "objects.h"
#include "window_manager.h"

namespace vl {
namespace {

// Keeps the registered classes and live windows and turns show commands and back-end reports into
// size changes, repaints and messages. A window is found by handle through a single static
// registry, and its pixels sit either in the core's own memory or in a buffer the back end lends.
// Size and placement changes meet in change_placement, which resizes the surface, marks what needs
// painting, tells the back end unless the change came from there, and sends WM_SIZE. Drawing only
// sets a flag; present_drawn_windows later shows the flagged windows. Window procedures may
// destroy their window, so pointers are looked up again after such calls.
struct Registry {
    std::deque<WindowClass> classes;  // a deque: class pointers stay valid
    // Runs parallel to `classes`, index for index. A reset clears the flag and leaves the class
    // entry in place, so an index keeps its meaning.
    std::vector<bool> class_registered;
    ATOM next_atom = 0xC000;          // where the system starts numbering registered classes
    // Each window is a heap object of its own, so a Window pointer survives the insertion of other
    // windows and ends only when its own entry is erased.
    HandleTable<std::unique_ptr<Window>> windows{HandleKind::Window};
    std::vector<HWND> order;          // live windows in creation order
    int cascade = 0;                  // where the next default position goes
    // Called by call_window_proc before the procedure itself; empty when nobody listens.
    ProcObserver observer;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool same_name(std::string_view a, std::string_view b)
{
    // Class names compare without regard to ASCII case.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folds a to z only, with no locale: other bytes must match exactly. Names of different
        // length are unequal, since both ends are given to std::equal.
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        return fold(x) == fold(y);
    });
}

// A class by name or atom, registered by this instance.
const WindowClass* find_class(LPCSTR name, HINSTANCE instance)
{
    Registry& r = registry();
    for (std::size_t i = 0; i < r.classes.size(); ++i) {
        const WindowClass& c = r.classes[i];
        // The same name under another instance is a different class, and one whose flag a reset
        // cleared can no longer be found.
        if (!r.class_registered[i] || c.instance != instance)
            continue;
        // An atom arrives as a small number in the pointer itself, so this test must come before
        // anything reads `name` as a string.
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                                 : same_name(c.name, name))
            return &c;
    }
    return nullptr;
}

int clamp_size(int v)
{
    return std::max(v, 0);
}

// Undone by client_width_of and client_height_of for sizes of zero or more, which lets a reported
// client size be stored as an outer rectangle and read back unchanged.
RECT client_to_outer(LONG x, LONG y, int cw, int ch)
{
    return RECT{x, y, x + kFrameLeft + cw + kFrameRight, y + kFrameTop + ch + kFrameBottom};
}

// An outer rectangle narrower than its frame gives 0, not a negative width that would turn into a
// huge pixel count.
int client_width_of(const RECT& outer)
{
    return clamp_size(outer.right - outer.left - kFrameLeft - kFrameRight);
}

int client_height_of(const RECT& outer)
{
    return clamp_size(outer.bottom - outer.top - kFrameTop - kFrameBottom);
}

// Being hidden wins over the placement: a hidden maximised window reports Hidden but keeps its
// placement for the next SW_SHOW.
ShowState show_state_of(const Window& w)
{
    if (!w.visible)
        return ShowState::Hidden;
    switch (w.placement) {
    case Placement::Minimized:
        return ShowState::Minimized;
    case Placement::Maximized:
        return ShowState::Maximized;
    case Placement::Normal:
        break;
    }
    return ShowState::Normal;
}

// The client pixels wherever they live: the back end's lent buffer or the
// core's own memory.
PixelsView client_pixels(const Window& w)
{
    if (w.lent)
        return PixelsView{w.lent->pixels, w.client_width, w.client_height, w.lent->stride};
    // Strides here count pixels, not bytes. The core's own rows are packed, so their stride is the
    // width.
    return PixelsView{w.pixels.data(), w.client_width, w.client_height, w.client_width};
}

// Goes row by row because the two strides may differ. `width` and `height` must fit both buffers;
// with a height of 0 neither pointer is read.
void copy_rows(const PixelsView& from, std::uint32_t* to, std::ptrdiff_t to_stride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        std::copy_n(from.pixels + y * from.stride, width, to + y * to_stride);
}

// Brings the client pixels out of a lent buffer into the core's own memory.
void take_back_pixels(Window& w)
{
    if (!w.lent)
        return;
    std::vector<std::uint32_t> own(static_cast<std::size_t>(w.client_width) * static_cast<std::size_t>(w.client_height));
    // Copied while `lent` is still set, because client_pixels picks its source by it; resetting
    // first would read the empty own memory.
    copy_rows(client_pixels(w), own.data(), w.client_width, w.client_width, w.client_height);
    w.pixels = std::move(own);
    w.lent.reset();
}

// Moves the client pixels into memory the back end lends, when it lends
// some: from then on drawing lands in what the screen shows.
void borrow_client_buffer(Window& w)
{
    if (w.lent || !w.visible || w.client_width <= 0 || w.client_height <= 0)
        return;
    const std::optional<ClientBuffer> b = backend().client_buffer(w.hwnd, w.client_width, w.client_height);
    // A buffer of another size, or with a stride so short that rows would overlap, is turned down.
    // The window then keeps its own pixels and is presented from those.
    if (!b || b->pixels == nullptr || b->width != w.client_width || b->height != w.client_height ||
        b->stride < b->width)
        return;
    // `lent` is still empty here, so this reads the core's own pixels; only after the copy is that
    // memory given up.
    copy_rows(client_pixels(w), b->pixels, b->stride, w.client_width, w.client_height);
    w.lent = b;
    w.pixels = {};
}

// Resizes the client surface, keeping what overlaps; new pixels are black
// until painted (they are invalid, so the next paint covers them). The new
// size is in the core's own memory until the next present borrows again.
void resize_surface(Window& w, int cw, int ch)
{
    // The window must still hold its old client size here, as that bounds the copy. Going from
    // 100x80 to 120x60 copies 100x60 pixels and leaves the 20 new columns black.
    std::vector<std::uint32_t> next(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch), kBlackPixel);
    copy_rows(client_pixels(w), next.data(), cw, std::min(cw, w.client_width), std::min(ch, w.client_height));
    w.pixels = std::move(next);
    w.lent.reset();
}

WPARAM size_kind(Placement p)
{
    switch (p) {
    case Placement::Minimized:
        return SIZE_MINIMIZED;
    case Placement::Maximized:
        return SIZE_MAXIMIZED;
    case Placement::Normal:
        break;
    }
    // A plain resize of a normal window is reported as SIZE_RESTORED too.
    return SIZE_RESTORED;
}

struct ClientSize {
    int width = 0;
    int height = 0;
};

// Moves the window to a placement with a client size, as the user or the
// program asked; sends WM_SIZE when the size or the kind changes (or `force`).
// `tell_backend` is false when the change is the back end's own report.
void change_placement(HWND hwnd, Placement placement, std::optional<ClientSize> size, bool tell_backend, bool force)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return;

    // Stays 0x0 for a minimised window, so its surface shrinks to no pixels. On the way back the
    // whole client area counts as uncovered and is painted anew.
    ClientSize target;
    switch (placement) {
    case Placement::Minimized:
        break;
    case Placement::Maximized:
        if (size) {
            target = *size;
        } else {
            // The frame fills the work area; the client is what is inside it.
            const RECT work = backend().work_area();
            target = {client_width_of(work), client_height_of(work)};
        }
        break;
    case Placement::Normal:
        if (size) {
            // The corner stays and the size is stored, so a later return to Normal without a size
            // comes back to this one.
            w->normal_outer = client_to_outer(w->normal_outer.left, w->normal_outer.top, size->width, size->height);
        }
        target = {client_width_of(w->normal_outer), client_height_of(w->normal_outer)};
        break;
    }
    target.width = clamp_size(target.width);
    target.height = clamp_size(target.height);

    // Noted only on the way into the minimised state. A second minimise would otherwise see
    // Minimized as the old placement and forget that the window had been maximised. SW_RESTORE
    // reads this.
    if (placement == Placement::Minimized && w->placement != Placement::Minimized)
        w->maximized_before_minimize = w->placement == Placement::Maximized;

    const bool width_changed = target.width != w->client_width;
    const bool height_changed = target.height != w->client_height;
    const bool kind_changed = placement != w->placement;
    // `force` gets the first show past this point, so a program receives WM_SIZE even if the size
    // it asked for has not changed.
    if (!width_changed && !height_changed && !kind_changed && !force)
        return;

    if (width_changed || height_changed) {
        const int old_w = w->client_width;
        const int old_h = w->client_height;
        // Must come before the new size is stored: resize_surface reads the old one to know how
        // much to keep.
        resize_surface(*w, target.width, target.height);
        w->client_width = target.width;
        w->client_height = target.height;
        const UINT style = w->cls->style;
        // A class with these styles lays its content out by the size, so a change in that
        // direction spoils the kept pixels as well, even when the window shrinks.
        if ((width_changed && (style & CS_HREDRAW)) || (height_changed && (style & CS_VREDRAW))) {
            invalidate(*w, nullptr, true);
        } else {
            // Only what the larger size uncovers needs painting.
            const RECT right{old_w, 0, target.width, target.height};
            // Growing from 100x80 to 120x90 gives a right strip {100,0,120,90} and a bottom strip
            // {0,80,120,90}. They share the corner, which does no harm because the invalid pieces
            // may overlap.
            const RECT bottom{0, old_h, target.width, target.height};
            if (target.width > old_w)
                invalidate(*w, &right, true);
            if (target.height > old_h)
                invalidate(*w, &bottom, true);
        }
    }
    // Stored before show_state_of reads it below and before the procedure can ask about the
    // window. The `drawn` flag makes the next present show the new surface even if nothing is
    // painted.
    w->placement = placement;
    w->drawn = true;

    // A change the back end reported is not sent back to it, which could set the two answering
    // each other.
    if (tell_backend) {
        backend().show_window(hwnd, show_state_of(*w));
        // A maximised size is the desktop's to decide: it reports what it gave.
        if ((width_changed || height_changed) && placement == Placement::Normal)
            backend().resize_window(hwnd, target.width, target.height);
    }

    // Comes last because the procedure may destroy the window; `w` is not used after it. The size
    // is packed with the width in the low word: 640x480 becomes 0x01E00280.
    call_window_proc(hwnd, WM_SIZE, size_kind(placement), MAKELPARAM(target.width, target.height));
}

void set_backend_icon(const Window& w)
{
    // Prefers the class's small icon and falls back to the large one when the small one has no
    // picture. With neither, the back end is told nothing.
    const HICON icon = w.cls->icon_small ? w.cls->icon_small : w.cls->icon;
    const IconPicture* picture = icon_picture(icon);
    if (picture == nullptr && icon != w.cls->icon)
        picture = icon_picture(w.cls->icon);
    if (picture != nullptr)
        backend().set_window_icon(w.hwnd, IconImage{picture->width, picture->height, picture->pixels});
}

// Frees the Window, so pointers to it end here. Callers forget its DC and kill its timers first,
// while the handle still resolves.
void erase_window(HWND hwnd)
{
    Registry& r = registry();
    std::erase(r.order, hwnd);
    r.windows.erase(hwnd);
}

}  // namespace

// Null for a handle with no live window. The pointer holds only until the window is erased, so
// fetch it again after anything that may run a window procedure.
Window* find_window(HWND hwnd)
{
    auto* slot = registry().windows.resolve(hwnd);
    return slot ? slot->get() : nullptr;
}

// Returns a copy, so a caller can loop over it while windows are created or destroyed.
std::vector<HWND> all_windows()
{
    return registry().order;
}

LRESULT call_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const Window* w = find_window(hwnd);
    if (w == nullptr || w->proc == nullptr)
        return 0;
    // Copied out before the observer runs, so nothing below reads the window again.
    const WNDPROC proc = w->proc;
    if (registry().observer)
        registry().observer(hwnd, msg, wParam, lParam);
    return proc(hwnd, msg, wParam, lParam);
}

// Adds a rectangle, or the whole client area for null, to the pieces waiting for a paint. The
// pieces are clipped to the client area and may overlap, but none lies wholly inside another.
void invalidate(Window& w, const RECT* rc, bool erase)
{
    // Beyond this many pieces the region becomes their bounding rectangle.
    constexpr std::size_t kMaxPieces = 8;
    RECT r = rc ? *rc : RECT{0, 0, w.client_width, w.client_height};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w.client_width);
    r.bottom = std::min<LONG>(r.bottom, w.client_height);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // Sticks until the next paint: one request to erase is enough, and a later one without it does
    // not take it back. It counts even if the rectangle itself is already covered below.
    w.erase = w.erase || erase;
    auto contains = [](const RECT& a, const RECT& b) {
        return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom;
    };
    if (std::any_of(w.invalid.begin(), w.invalid.end(), [&](const RECT& piece) { return contains(piece, r); }))
        return;
    // The reverse case: older pieces the new one covers are dropped, so that they are not painted
    // twice.
    std::erase_if(w.invalid, [&](const RECT& piece) { return contains(r, piece); });
    w.invalid.push_back(r);
    // The ninth piece triggers the merge. The result may take in area nobody asked for:
    // {0,0,10,10} and {90,90,100,100} become {0,0,100,100}. That costs extra painting but loses
    // nothing.
    if (w.invalid.size() > kMaxPieces) {
        RECT u = w.invalid.front();
        for (const RECT& piece : w.invalid)
            u = RECT{std::min(u.left, piece.left), std::min(u.top, piece.top), std::max(u.right, piece.right),
                     std::max(u.bottom, piece.bottom)};
        w.invalid.assign(1, u);
    }
}

// A hidden window keeps its invalid pieces, so they are painted once it is shown.
bool needs_paint(const Window& w)
{
    return w.visible && !w.destroying && !w.invalid.empty();
}

void present_drawn_windows()
{
    for (HWND hwnd : registry().order) {
        Window* w = find_window(hwnd);
        if (w == nullptr || !w->drawn || !w->visible)
            continue;
        // Cleared even for an empty client area, which has nothing to present; growing again sets
        // the flag through change_placement.
        w->drawn = false;
        if (w->client_width <= 0 || w->client_height <= 0)
            continue;
        borrow_client_buffer(*w);
        if (!backend().present(hwnd, client_pixels(*w))) {
            // The lent buffer is no longer what the screen shows: keep the
            // pixels and show them by copy; the next present borrows anew.
            take_back_pixels(*w);
            backend().present(hwnd, client_pixels(*w));
        }
    }
}

LRESULT default_paint(HWND hwnd)
{
    Window* w = find_window(hwnd);
    if (w == nullptr)
        return 0;
    // Validate first, as the system's paint bracket does, so that what the
    // erase draws is not painted a second time.
    std::vector<RECT> region = std::move(w->invalid);
    const bool erase = w->erase;
    // Leaves the list empty whatever the move left in it, so pieces added during the erase start a
    // new region.
    w->invalid.clear();
    w->erase = false;
    if (erase && !region.empty()) {
        // default_erase takes its region from here, which limits the fill to the invalid pieces.
        w->painting = std::move(region);
        call_window_proc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(window_dc(hwnd)), 0);
        // The procedure may have destroyed the window while erasing, so it is looked up again
        // before the region is taken away.
        if (Window* again = find_window(hwnd))
            again->painting.reset();
    }
    return 0;
}

LRESULT default_erase(HWND hwnd)
{
    const Window* w = find_window(hwnd);
    // Without a class brush nothing is drawn, and the 0 says that the background was not erased.
    if (w == nullptr || w->cls->background == nullptr)
        return 0;
    // Outside a paint the whole client area is erased.
    const std::vector<RECT> region =
        w->painting.value_or(std::vector<RECT>{RECT{0, 0, w->client_width, w->client_height}});
    const HBRUSH brush = w->cls->background;
    const HDC hdc = window_dc(hwnd);
    for (const RECT& rc : region)
        FillRect(hdc, &rc, brush);
    return 1;
}

// Works in two stages: answers to boxes and changes of state are handled first and reach a window
// even while a box disables it; what is left is input, which is queued for the program.
void handle_backend_event(const Event& ev)
{
    Window* w = find_window(ev.window);
    switch (ev.kind) {
    case EventKind::BoxOk:
        note_box_answered(ev.box);
        return;
    case EventKind::Expose:
        if (w != nullptr)
            w->drawn = true;
        return;
    case EventKind::Resized:
        if (w != nullptr && !w->destroying)
            change_placement(ev.window, Placement::Normal, ClientSize{ev.width, ev.height}, false, false);
        return;
    case EventKind::Minimized:
        if (w != nullptr && !w->destroying)
            change_placement(ev.window, Placement::Minimized, std::nullopt, false, false);
        return;
    case EventKind::Maximized:
    case EventKind::Restored: {
        if (w == nullptr || w->destroying)
            return;
        // A report without a usable size leaves this empty, and change_placement works it out:
        // from the work area when maximised, from the stored outer rectangle when restored.
        std::optional<ClientSize> size;
        if (ev.width > 0 && ev.height > 0)
            size = ClientSize{ev.width, ev.height};
        Placement p = ev.kind == EventKind::Maximized ? Placement::Maximized : Placement::Normal;
        change_placement(ev.window, p, size, false, false);
        return;
    }
    default:
        break;
    }

    // Input: refused while the window is disabled by a box it owns, as a
    // disabled window gets no input.
    if (w == nullptr || w->destroying || w->modal_boxes > 0)
        return;
    // Bit 29 of a key message's lParam says that Alt is held. Alt with a key down thus gives
    // 0x20000001, the 1 being the repeat count.
    const LPARAM alt_context = ev.alt ? (LPARAM{1} << 29) : 0;
    switch (ev.kind) {
    case EventKind::CloseRequest:
        // Only queued: the window stays until the program acts on the command.
        post_input(ev.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case EventKind::KeyDown:
        post_input(ev.window, ev.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, ev.vk, 1 | alt_context);
        break;
    // A release without Alt carries 0xC0000001, and one with Alt 0xE0000001. Bit 31 is shifted as
    // an unsigned value, since 1 << 31 does not fit a positive 32-bit int.
    case EventKind::KeyUp:
        // Repeat count 1, previous state down, transition up.
        post_input(ev.window, ev.alt ? WM_SYSKEYUP : WM_KEYUP, ev.vk,
                   1 | alt_context | (LPARAM{1} << 30) | static_cast<LPARAM>(std::uint32_t{1} << 31));
        break;
    case EventKind::MouseDown:
        post_input(ev.window, WM_LBUTTONDOWN, 0x0001 /* left button down */, MAKELPARAM(ev.x, ev.y));
        break;
    case EventKind::MouseUp:
        post_input(ev.window, WM_LBUTTONUP, 0, MAKELPARAM(ev.x, ev.y));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- window DCs' side
std::optional<Surface> window_client_surface(HWND hwnd)
{
    // The surface points straight into the window's current memory, so it must not be kept across
    // a resize or a present, either of which can move the pixels.
    Window* w = find_window(hwnd);
    if (w == nullptr || w->client_width <= 0 || w->client_height <= 0)
        return std::nullopt;
    std::uint32_t* pixels = w->lent ? w->lent->pixels : w->pixels.data();
    // Counted in pixels and turned into bytes below: an own surface 100 pixels wide has rows of
    // 400 bytes.
    const std::ptrdiff_t stride = w->lent ? w->lent->stride : w->client_width;
    return Surface{reinterpret_cast<std::byte*>(pixels), w->client_width, w->client_height,
                   stride * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)), PixelFormat::Xrgb32,
                   w->lent.has_value()};
}

bool window_client_rect(HWND hwnd, RECT& rc)
{
    const Window* w = find_window(hwnd);
    if (w == nullptr)
        return false;
    // An empty client area still succeeds here with a zero rectangle, while window_client_surface
    // gives nothing for it.
    rc = RECT{0, 0, w->client_width, w->client_height};
    return true;
}

// The rectangle is not used: one flag marks the whole window for the next present.
void window_client_drawn(HWND hwnd, const RECT&)
{
    if (Window* w = find_window(hwnd))
        w->drawn = true;
}

// ---------------------------------------------------------------- test hooks
void set_proc_observer(ProcObserver observer)
{
    registry().observer = std::move(observer);
}

// Forgets the windows without calling their procedures or telling the back end, then clears the
// timers and the queue. The observer stays set.
void reset_window_manager()
{
    Registry& r = registry();
    for (HWND hwnd : r.order)
        forget_window_dc(hwnd);
    // Loops over a copy because erase_window removes the handle from `order` itself.
    for (HWND hwnd : std::vector<HWND>(r.order)) {
        kill_window_timers(hwnd);
        erase_window(hwnd);
    }
    // The entries stay in the deque and only lose their flag, so the same names can be registered
    // again. They get new atoms, as `next_atom` is not set back.
    for (std::size_t i = 0; i < r.class_registered.size(); ++i)
        r.class_registered[i] = false;
    r.cascade = 0;
    reset_timers();
    reset_message_queue();
}

}  // namespace vl

using vl::find_window;
using vl::registry;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || wc->cbClsExtra < 0 || wc->cbWndExtra < 0)
        return 0;
    if (!IS_INTRESOURCE(wc->lpszClassName) && wc->lpszClassName[0] == '\0')
        return 0;
    if (IS_INTRESOURCE(wc->lpszClassName))
        return 0;  // a class is registered by name; atoms are what registration gives back
    // A name can be taken once per instance, compared without case; a second registration fails
    // and leaves the first as it was.
    if (vl::find_class(wc->lpszClassName, wc->hInstance) != nullptr)
        return 0;

    auto& r = registry();
    vl::WindowClass c;
    c.name = wc->lpszClassName;
    c.instance = wc->hInstance;
    c.atom = r.next_atom++;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.background = wc->hbrBackground;
    c.icon = wc->hIcon;
    c.icon_small = wc->hIconSm;
    c.cursor = wc->hCursor;
    // Both lists grow together to keep their indexes in step.
    r.classes.push_back(std::move(c));
    r.class_registered.push_back(true);
    return r.classes.back().atom;
}

// Sets the window up fully before its procedure hears of it, then sends WM_NCCREATE and WM_CREATE,
// either of which can refuse it, and shows it last if asked. Returns null when the window did not
// survive.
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
    // With a default X the caller's Y is ignored. The offset is 0 for the first such window, 52
    // for the third, and 0 again for the ninth.
    if (X == CW_USEDEFAULT) {
        // Cascade new windows down and to the right from the work area's corner.
        const LONG step = 26 * (r.cascade++ % 8);
        X = work.left + step;
        Y = work.top + step;
    } else if (Y == CW_USEDEFAULT) {
        Y = work.top;
    }
    // A default width sets the height as well. A work area of 1024x768 gives an outer size of
    // 768x576.
    if (nWidth == CW_USEDEFAULT) {
        nWidth = (work.right - work.left) * 3 / 4;
        nHeight = (work.bottom - work.top) * 3 / 4;
    }
    nWidth = vl::clamp_size(nWidth);
    nHeight = vl::clamp_size(nHeight);

    auto w = std::make_unique<vl::Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->caption = lpWindowName ? lpWindowName : "";
    // WS_VISIBLE is left out because the window is still hidden; ShowWindow at the end makes it
    // visible.
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    w->instance = hInstance;
    w->normal_outer = RECT{X, Y, X + nWidth, Y + nHeight};
    w->client_width = vl::client_width_of(w->normal_outer);
    w->client_height = vl::client_height_of(w->normal_outer);
    w->pixels.assign(static_cast<std::size_t>(w->client_width) * static_cast<std::size_t>(w->client_height),
                     vl::kBlackPixel);
    vl::invalidate(*w, nullptr, true);
    // Stays good after the move below, which hands over ownership without moving the Window
    // itself.
    vl::Window* raw = w.get();
    const auto value = r.windows.insert(std::move(w));
    if (value == 0)
        return nullptr;
    const HWND hwnd = vl::to_handle<HWND>(value);
    raw->hwnd = hwnd;
    r.order.push_back(hwnd);

    // The back end must know the handle before the first message, since the procedure may already
    // show or draw on the window.
    vl::backend().create_window(vl::WindowDesc{hwnd, raw->caption, raw->client_width, raw->client_height,
                                               (dwStyle & WS_THICKFRAME) != 0});
    vl::set_backend_icon(*raw);

    // Carries the position and size with the defaults filled in, but the caller's own style,
    // WS_VISIBLE included. It lives on the stack, so the procedure may use the pointer only during
    // the two creation messages.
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

    // A window refused this early gets WM_NCDESTROY but no WM_DESTROY, so it is taken apart here
    // and not through DestroyWindow.
    if (!vl::call_window_proc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        vl::call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
        vl::backend().destroy_window(hwnd);
        vl::forget_window_dc(hwnd);
        vl::kill_window_timers(hwnd);
        vl::drop_window_messages(hwnd);
        vl::erase_window(hwnd);
        return nullptr;
    }
    // From here on the window counts as created, so a refusal goes through DestroyWindow and the
    // procedure sees both destroy messages.
    if (vl::call_window_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (find_window(hwnd) == nullptr)
        return nullptr;  // destroyed during its own creation
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    // Showing runs the procedure too, which may have destroyed the window.
    return find_window(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    vl::Window* w = find_window(hwnd);
    if (w == nullptr || w->destroying)
        return FALSE;
    // Set before any message goes out: a second DestroyWindow from inside WM_DESTROY returns
    // FALSE, and showing, painting and back-end events leave the window alone.
    w->destroying = true;
    if (w->visible) {
        w->visible = false;
        vl::backend().show_window(hwnd, vl::ShowState::Hidden);
    }
    vl::drop_window_messages(hwnd);
    // The handle still resolves during both messages, so the procedure can use its window and DC
    // until it returns.
    vl::call_window_proc(hwnd, WM_DESTROY, 0, 0);
    vl::call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
    // Timers and input end with the window; anything the procedure queued
    // for it while being destroyed goes too.
    vl::kill_window_timers(hwnd);
    vl::drop_window_messages(hwnd);
    vl::forget_window_dc(hwnd);
    vl::backend().destroy_window(hwnd);
    vl::erase_window(hwnd);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow)
{
    vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    // Taken before any message, since the answer is the state before this call whatever the
    // procedure does.
    const BOOL was_visible = w->visible ? TRUE : FALSE;
    if (w->destroying)
        return was_visible;

    if (nCmdShow == SW_HIDE) {
        if (w->visible) {
            vl::call_window_proc(hwnd, WM_SHOWWINDOW, FALSE, 0);
            // The procedure may have destroyed the window during WM_SHOWWINDOW, so it is looked up
            // again before it is changed.
            if ((w = find_window(hwnd)) != nullptr) {
                w->visible = false;
                vl::backend().show_window(hwnd, vl::ShowState::Hidden);
            }
        }
        return was_visible;
    }

    vl::Placement target;
    switch (nCmdShow) {
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
        target = vl::Placement::Normal;
        break;
    case SW_RESTORE:
        // A window maximised, then minimised, comes back maximised; a second SW_RESTORE then makes
        // it Normal.
        target = (w->placement == vl::Placement::Minimized && w->maximized_before_minimize) ? vl::Placement::Maximized
                                                                                           : vl::Placement::Normal;
        break;
    case SW_SHOW:
    case SW_SHOWNA:
        target = w->placement;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        target = vl::Placement::Minimized;
        break;
    case SW_SHOWMAXIMIZED:
        target = vl::Placement::Maximized;
        break;
    default:
        return was_visible;  // not a show command: nothing happens
    }

    if (!w->visible) {
        // Sent while the window still counts as hidden; it becomes visible only if it outlives the
        // message.
        vl::call_window_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = find_window(hwnd)) == nullptr || w->destroying)
            return was_visible;
        w->visible = true;
    }
    // Read before the flag is set, so that just the first show forces a WM_SIZE.
    const bool first = !w->shown_once;
    w->shown_once = true;
    vl::change_placement(hwnd, target, std::nullopt, true, first);
    // Shown again in the state it had: the back end still has to show it.
    if (!was_visible && (w = find_window(hwnd)) != nullptr && w->visible)
        vl::backend().show_window(hwnd, vl::show_state_of(*w));
    return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    const vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    // Calls the procedure directly instead of going through the queue, so the painting is done on
    // return. With nothing to paint the call still succeeds.
    if (vl::needs_paint(*w))
        vl::call_window_proc(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT lpRect)
{
    RECT rc;
    // The caller's rectangle is written only on success.
    if (lpRect == nullptr || !vl::window_client_rect(hwnd, rc))
        return FALSE;
    *lpRect = rc;
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* lpRect, BOOL bErase)
{
    if (hwnd == nullptr) {
        // A null window means all of them.
        for (HWND each : vl::all_windows())
            if (vl::Window* w = find_window(each))
                vl::invalidate(*w, nullptr, bErase != FALSE);
        return TRUE;
    }
    vl::Window* w = find_window(hwnd);
    if (w == nullptr)
        return FALSE;
    vl::invalidate(*w, lpRect, bErase != FALSE);
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd)
{
    return vl::window_dc(hwnd);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc)
{
    // A window's DC lives as long as the window; releasing it only checks it.
    return (hdc != nullptr && vl::window_dc(hwnd) == hdc) ? 1 : 0;
}

}  // extern "C"
