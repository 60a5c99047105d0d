#include "faults.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "symbols.h"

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
    // The handlers are the library's, for every connection the process has.
    const X11Symbols& x = x11_symbols();
    if (x.XSetIOErrorHandler != nullptr)
        x.XSetIOErrorHandler(&on_io_error);
    if (x.XSetErrorHandler != nullptr)
        x.XSetErrorHandler(&on_error);
    // The DestroyNotify of a window arrives only as a system event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

unsigned long x11_refusals()
{
    return g_refusals;
}

void settle_x11(void* display)
{
    if (display == nullptr)
        return;
    const X11Symbols& x = x11_symbols();
    if (x.XSync != nullptr)
        x.XSync(static_cast<Display*>(display), False);
}

std::uint64_t x11_destroyed_window(const SDL_Event& e)
{
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

#else

void watch_x11_faults()
{
}
unsigned long x11_refusals()
{
    return 0;
}
void settle_x11(void*)
{
}
std::uint64_t x11_destroyed_window(const SDL_Event&)
{
    return 0;
}

#endif

void end_for_undrawable_display(const char* format)
{
    std::fprintf(stderr, "%s: cannot draw on this display: its windows take pixels of %s\n",
                 program_invocation_short_name, format != nullptr ? format : "an unknown format");
    std::fflush(stderr);
    _exit(1);
}

void end_for_lost_display(const char* what, const char* name)
{
    std::fprintf(stderr, "%s: lost %s%s\n", program_invocation_short_name, what, name != nullptr ? name : "");
    std::fflush(stderr);
    _exit(1);
}

}  // namespace vl::sdl
