/*
 * Fills one table with libpulse's calls; if the library or any call is missing, `complete` is
 * false.
 */
#include "symbols.h"

#include <dlfcn.h>

namespace vl::sdl::pulse {

const Symbols& symbols()
{
    // A local static is initialised once, even when several threads get here together.
    static const Symbols s = [] {
        Symbols found;
        void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return found;
        found.complete = true;
#define VL_PULSE_TAKE(name)                                              \
    found.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    found.complete = found.complete && found.name != nullptr;
        VL_PULSE_SYMBOLS(VL_PULSE_TAKE)
#undef VL_PULSE_TAKE
        return found;
    }();
    return s;
}

}  // namespace vl::sdl::pulse
