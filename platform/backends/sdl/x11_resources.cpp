/*
 * Reads the resource text from the root window, watches it for changes and sets window icons, all
 * through one table of Xlib calls. Without that table or a display, each of these does nothing.
 * x11_resources_changed answers true only after watch_x11_resources has noted the root window and
 * atom; a caller then reads the text afresh with x11_resources.
 */
#include "x11_resources.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#include "x11_calls.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The calls needed from the X11 library SDL has loaded; the program does not
// link it itself.
struct Xlib {
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XGetWindowProperty) get_property = nullptr;
    decltype(&XGetWindowAttributes) get_attributes = nullptr;
    decltype(&XSelectInput) select_input = nullptr;
    decltype(&XChangeProperty) change_property = nullptr;
    decltype(&XFree) free = nullptr;
    bool complete = false;
};

// The table, or null if a call is missing. It is filled once and a failure is kept, so the first
// use must come after SDL has loaded its X11 library.
const Xlib* xlib()
{
    static const Xlib calls = [] {
        Xlib x;
        void* lib = loaded_xlib();
        x.complete = take_call(lib, "XInternAtom", x.intern_atom) &&
                     take_call(lib, "XGetWindowProperty", x.get_property) &&
                     take_call(lib, "XGetWindowAttributes", x.get_attributes) &&
                     take_call(lib, "XSelectInput", x.select_input) &&
                     take_call(lib, "XChangeProperty", x.change_property) && take_call(lib, "XFree", x.free);
        if (lib != nullptr)
            dlclose(lib);  // SDL still holds it
        return x;
    }();
    return calls.complete ? &calls : nullptr;
}

// What watch_x11_resources watches: the root window and the property's atom.
Window g_root = 0;
Atom g_resource_manager = 0;

}  // namespace

std::string x11_resources(void* display)
{
    const Xlib* x = xlib();
    auto* d = static_cast<Display*>(display);
    if (x == nullptr || d == nullptr)
        return {};
    // True asks for the atom only if it exists already, so merely reading does not create it.
    const Atom name = x->intern_atom(d, "RESOURCE_MANAGER", True);
    if (name == 0)
        return {};  // never set on this server
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Up to 4 MiB: the whole of any resource database seen in practice.
    const int got = x->get_property(d, DefaultRootWindow(d), name, 0, 1L << 20, False, XA_STRING, &type, &format,
                                    &count, &left, &data);
    // Stays empty if the property is absent or of another type or format. At format 8 the count is
    // in bytes.
    std::string text;
    if (got == Success && data != nullptr && type == XA_STRING && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        x->free(data);
    return text;
}

void watch_x11_resources(void* display)
{
    const Xlib* x = xlib();
    auto* d = static_cast<Display*>(display);
    if (x == nullptr || d == nullptr)
        return;
    g_root = DefaultRootWindow(d);
    // False creates the atom if need be, so that a property first set later is recognised too.
    g_resource_manager = x->intern_atom(d, "RESOURCE_MANAGER", False);
    // Added to what this connection already asks of the root window.
    XWindowAttributes a{};
    // XSelectInput replaces this client's whole mask, so leaving out the old one would stop events
    // already asked for there.
    const long before = x->get_attributes(d, g_root, &a) != 0 ? a.your_event_mask : 0;
    x->select_input(d, g_root, before | PropertyChangeMask);
}

bool x11_resources_changed(const SDL_Event& e)
{
    if (g_root == 0 || e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xe = e.syswm.msg->msg.x11.event;
    // Neither the new value nor the kind of change is looked at: deleting the property counts as
    // well.
    return xe.type == PropertyNotify && xe.xproperty.window == g_root && xe.xproperty.atom == g_resource_manager;
}

bool set_x11_icons(void* display, std::uint64_t window, std::span<const SizedIcon> icons)
{
    const Xlib* x = xlib();
    auto* d = static_cast<Display*>(display);
    if (x == nullptr || d == nullptr || window == 0 || icons.empty())
        return false;
    // Format 32 is a long a value on the client's side, whatever its width.
    std::vector<long> data;
    // Each icon is its width, its height, then its rows of pixels, one icon after the other. Sizes
    // 16 and 32 make 2 + 256 + 2 + 1024 = 1284 values.
    for (const SizedIcon& icon : icons) {
        data.push_back(icon.size);
        data.push_back(icon.size);
        data.insert(data.end(), icon.pixels.begin(), icon.pixels.end());
    }
    // Replaces all icons set before; the length counts values, not bytes. The request is only
    // queued, so true does not mean the server accepted it.
    x->change_property(d, static_cast<Window>(window), x->intern_atom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size()));
    return true;
}

#else

bool set_x11_icons(void*, std::uint64_t, std::span<const SizedIcon>)
{
    return false;
}
std::string x11_resources(void*)
{
    return {};
}
void watch_x11_resources(void*)
{
}
bool x11_resources_changed(const SDL_Event&)
{
    return false;
}

#endif

}  // namespace vl::sdl
