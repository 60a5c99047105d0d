#include "symbols.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>

namespace vl::sdl {
namespace {

// Sets `into` to the call `name` of `lib` (a dlopen handle, or null for a
// library that is not there); whether it is there.
template <typename F>
bool take_call(void* lib, const char* name, F& into)
{
    into = lib != nullptr ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    return into != nullptr;
}

}  // namespace

const X11Symbols& x11_symbols()
{
    static const X11Symbols symbols = [] {
        X11Symbols s;
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xrender = dlopen("libXrender.so.1", RTLD_NOW | RTLD_LOCAL);
        s.xlib = s.xext = s.xrender = true;
#define VL_X11_TAKE(library, name) s.library = take_call(library, #name, s.name) && s.library;
        VL_X11_SYMBOLS(VL_X11_TAKE)
#undef VL_X11_TAKE
        return s;
    }();
    return symbols;
}

}  // namespace vl::sdl

#endif
