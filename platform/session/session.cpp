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
    HMODULE module = register_module(resources);
    set_main_module(module);

    const int result = program_main(module, nullptr, command_line.data(), SW_SHOWDEFAULT);

    // The back end (and with it the sound) goes before the statics it plays from.
    set_backend(nullptr);
    return result;
}

}  // namespace vl
