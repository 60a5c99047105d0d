// The program started as the system's start-up starts it, on the back end a
// test installed: the one way the tests call WinMain.
#pragma once

#include <string>

#include "vl/session.h"
#include "vl/win32.h"

namespace test_support {

// WinMain with `module` as the program's own (and main) module, a null
// previous instance, `command_line` and the show command `show`; its exit code.
inline int run_program(HMODULE module, int show = SW_SHOWDEFAULT, std::string command_line = "")
{
    return vl::call_program(WinMain, module, std::move(command_line), show);
}

}  // namespace test_support
