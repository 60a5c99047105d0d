// The native program's start-up, doing what the system's GUI start-up does:
// the program's own module, a null previous instance, the command line after
// the program's name, the default show command; WinMain's result is the exit
// code.
#include <cstdio>
#include <string>

#include "vl/backend.h"
#include "vl/resources.h"
#include "vl/sdl.h"
#include "vl/win32.h"

namespace {

// The arguments after the program's name as one line, quoted where a blank
// would otherwise split one.
std::string command_line_after_name(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty())
            line += ' ';
        const std::string arg = argv[i];
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    std::unique_ptr<vl::Backend> display = vl::make_sdl_backend(error);
    if (!display) {
        std::fprintf(stderr, "vintalume: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    vl::set_backend(std::move(display));

    HMODULE module = vl::register_module(vl_program_resources());
    vl::set_main_module(module);

    std::string line = command_line_after_name(argc, argv);
    const int result = WinMain(module, nullptr, line.data(), SW_SHOWDEFAULT);

    // The back end (and with it the sound) goes before the statics it plays from.
    vl::set_backend(nullptr);
    return result;
}
