// The native program's start-up: the SDL back end, the command line after the
// program's name; the rest is run_program's, WinMain's result the exit code.
#include <cstdio>
#include <string>

#include "vl/resources.h"
#include "vl/sdl.h"
#include "vl/session.h"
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
    return vl::run_program(WinMain, std::move(display), vl_program_resources(), command_line_after_name(argc, argv));
}
