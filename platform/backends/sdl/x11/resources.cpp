/*
 * Reads the RESOURCE_MANAGER property of the root window and recognises the event that says it
 * changed. watch_x11_resources() records the root window and the atom in two globals and selects
 * property events; x11_resources_changed() compares events with those globals, so it answers false
 * until the watch is set. The events must also be enabled in SDL as system events, which
 * watch_x11_faults() does.
 */
#include "resources.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "symbols.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// What watch_x11_resources watches: the root window and the property's atom.
Window g_root = 0;
Atom g_resource_manager = 0;

}  // namespace

std::string x11_resources(void* display)
{
    auto* d = static_cast<Display*>(display);
    if (d == nullptr)
        return {};
    const X11Symbols& x = x11_symbols();
    if (!x.xlib)
        return {};
    // True asks only for an atom that exists already, so a mere read does not create the name on
    // the server.
    const Atom name = x.XInternAtom(d, "RESOURCE_MANAGER", True);
    if (name == 0)
        return {};  // never set on this server
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Up to 4 MiB: the whole of any resource database seen in practice.
    const int got = x.XGetWindowProperty(d, DefaultRootWindow(d), name, 0, 1L << 20, False, XA_STRING, &type, &format,
                                         &count, &left, &data);
    std::string text;
    // For format 8 the count is in bytes. A property of another type still gives Success but no
    // value, hence the check of the type.
    if (got == Success && data != nullptr && type == XA_STRING && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        x.XFree(data);
    return text;
}

void watch_x11_resources(void* display)
{
    auto* d = static_cast<Display*>(display);
    if (d == nullptr)
        return;
    const X11Symbols& x = x11_symbols();
    if (!x.xlib)
        return;
    g_root = DefaultRootWindow(d);
    // False creates the atom if need be, so that a property first set later is recognised too.
    g_resource_manager = x.XInternAtom(d, "RESOURCE_MANAGER", False);
    // Added to what this connection already asks of the root window.
    XWindowAttributes a{};
    const long before = x.XGetWindowAttributes(d, g_root, &a) != 0 ? a.your_event_mask : 0;
    // XSelectInput replaces this client's whole mask for the window; without the old bits, events
    // selected earlier would stop.
    x.XSelectInput(d, g_root, before | PropertyChangeMask);
}

bool x11_resources_changed(const SDL_Event& e)
{
    if (g_root == 0 || e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xe = e.syswm.msg->msg.x11.event;
    return xe.type == PropertyNotify && xe.xproperty.window == g_root && xe.xproperty.atom == g_resource_manager;
}

#else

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
