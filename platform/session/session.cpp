// Moving from one back end to the next, and the start-up around the program:
// the sound and the windows belong to the back end that showed them, so they
// end while it still stands.
#include "vl/session.h"

#include <utility>

#include "mm/sound_service.h"
#include "user/window_manager.h"

namespace vl {

std::unique_ptr<Backend> set_backend(std::unique_ptr<Backend> b)
{
    shut_down_sound();
    reset_window_manager();
    return install_backend(std::move(b));
}

int run_program(ProgramMain program_main, std::unique_ptr<Backend> display, std::span<const ResourceEntry> resources,
                std::string command_line)
{
    set_backend(std::move(display));
    const int result = call_program(program_main, register_module(resources), std::move(command_line), SW_SHOWDEFAULT);

    // The back end (and with it the sound) goes before the statics it plays from.
    set_backend(nullptr);
    return result;
}

int call_program(ProgramMain program_main, HMODULE module, std::string command_line, int show)
{
    set_main_module(module);
    return program_main(module, nullptr, command_line.data(), show);
}

}  // namespace vl
