// The page's start-up, doing what the system's GUI start-up does: the
// program's own module, a null previous instance, an empty command line (a
// page has none), the default show command; WinMain's result is the exit
// code, which the page then shows.
#include "vl/backend.h"
#include "vl/resources.h"
#include "vl/win32.h"
#include "web_backend.h"

int main()
{
    vl::set_backend(vl::make_web_backend());

    HMODULE module = vl::register_module(vl_program_resources());
    vl::set_main_module(module);

    char line[] = "";
    const int result = WinMain(module, nullptr, line, SW_SHOWDEFAULT);

    // The back end (and with it the sound) goes before the statics it plays from.
    vl::set_backend(nullptr);
    vl::report_exit(result);
    return result;
}
