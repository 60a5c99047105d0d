// Calls of the X11 libraries looked up at run time: the program links none
// of them and goes without what a system lacks. For the files that include
// the X11 headers.
#pragma once

#include <dlfcn.h>

namespace vl::sdl {

// Sets `into` to the call `name` of `lib` (a dlopen handle, or null for a
// library that is not there); whether it is there.
template <typename F>
bool take_call(void* lib, const char* name, F& into)
{
    into = lib != nullptr ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    return into != nullptr;
}

// The X11 library as SDL loaded it for its video driver, or null where it
// loaded none. The handle holds a reference: give it back with dlclose.
inline void* loaded_xlib()
{
    return dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace vl::sdl
