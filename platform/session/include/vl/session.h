// Starting and ending the platform around the program.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "vl/backend.h"
#include "vl/resources.h"
#include "vl/win32.h"

namespace vl {

// Installs `b` (null: the stand-in again) and returns the one it replaces.
// The platform starts afresh on the new one: the sound is stopped and its
// device closed while the old back end still stands, and every window, class,
// queued message and timer is forgotten (no window procedure is called).
// This is the one place that orders start-up and shutdown.
std::unique_ptr<Backend> set_backend(std::unique_ptr<Backend> b);

// The program's WinMain, handed in: the platform links nothing of the program.
using ProgramMain = int(WINAPI*)(HINSTANCE, HINSTANCE, LPSTR, int);

// The program's start-up, doing what the system's GUI start-up does: installs
// `display`, registers `resources` as the program's own module, calls the
// program (call_program) with the default show command, and shuts the platform
// down before the statics it plays and draws from go. Returns what
// `program_main` returns, the exit code.
int run_program(ProgramMain program_main, std::unique_ptr<Backend> display, std::span<const ResourceEntry> resources,
                std::string command_line);

// The call into the program once its module is registered: `module` made the
// main module, then `program_main` with it, a null previous instance,
// `command_line` and the show command `show`. Returns the exit code. Tests
// start the program here, on the back end they installed.
int call_program(ProgramMain program_main, HMODULE module, std::string command_line, int show);

}  // namespace vl
