#include "x11_faults.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "x11_calls.h"

namespace vl::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib calls this when the connection breaks and ends the process when it
// returns; its own handler would call exit(), and the exit handlers would
// then wait on the dead connection.
int on_io_error(Display* display)
{
    end_for_lost_display("the display ", DisplayString(display));
}

// A refused request is the server's answer to one request, not the end of
// the session. The default handler would end the program; the usual cause
// here is a window another client destroyed, which the back end learns of
// from its DestroyNotify and reports as destroyed.
unsigned long g_refusals = 0;

int on_error(Display*, XErrorEvent*)
{
    ++g_refusals;
    return 0;
}

}  // namespace

void watch_x11_faults()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0)
        return;
    // The library SDL loaded for its X11 driver; the handlers are the
    // library's, for every connection the process has.
    void* lib = loaded_xlib();
    if (lib == nullptr)
        return;
    decltype(&XSetIOErrorHandler) set_io = nullptr;
    decltype(&XSetErrorHandler) set_error = nullptr;
    if (take_call(lib, "XSetIOErrorHandler", set_io))
        set_io(&on_io_error);
    if (take_call(lib, "XSetErrorHandler", set_error))
        set_error(&on_error);
    // The DestroyNotify of a window arrives only as a system event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    dlclose(lib);  // SDL still holds it
}

unsigned long x11_refusals()
{
    return g_refusals;
}

void* x11_display(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
    return nullptr;
}

void settle_x11(void* display)
{
    if (display == nullptr)
        return;
    void* lib = loaded_xlib();
    if (lib == nullptr)
        return;
    decltype(&XSync) sync = nullptr;
    if (take_call(lib, "XSync", sync))
        sync(static_cast<Display*>(display), False);
    dlclose(lib);
}

std::uint64_t x11_window_id(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.window;
    return 0;
}

std::uint64_t x11_destroyed_window(const SDL_Event& e)
{
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

bool x11_forget_mapped(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    const auto shown = [window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0; };
    if (!shown())
        return true;
    void* lib = loaded_xlib();
    decltype(&XPutBackEvent) put_back = nullptr;
    if (!take_call(lib, "XPutBackEvent", put_back)) {
        if (lib != nullptr)
            dlclose(lib);
        return false;
    }
    // The unmap the server sends before it destroys a mapped window; SDL
    // takes it as the window hidden by the desktop.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = info.info.x11.display;
    unmap.xunmap.event = info.info.x11.window;
    unmap.xunmap.window = info.info.x11.window;
    const auto put = [&] { put_back(info.info.x11.display, &unmap); };
    put();
    SDL_PumpEvents();
    // Should SDL have let it pass, a hide still finds the unmap it waits
    // for in the queue, and otherwise SDL takes it later.
    const bool hidden = !shown();
    if (!hidden)
        put();
    dlclose(lib);
    return hidden;
}

#else

bool x11_forget_mapped(SDL_Window*)
{
    return true;
}
void watch_x11_faults()
{
}
unsigned long x11_refusals()
{
    return 0;
}
void* x11_display(SDL_Window*)
{
    return nullptr;
}
void settle_x11(void*)
{
}
std::uint64_t x11_window_id(SDL_Window*)
{
    return 0;
}
std::uint64_t x11_destroyed_window(const SDL_Event&)
{
    return 0;
}

#endif

void end_for_lost_display(const char* what, const char* name)
{
    std::fprintf(stderr, "%s: lost %s%s\n", program_invocation_short_name, what, name != nullptr ? name : "");
    std::fflush(stderr);
    _exit(1);
}

}  // namespace vl::sdl
