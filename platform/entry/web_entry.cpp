// The page's start-up: the browser back end and an empty command line (a page
// has none); the rest is run_program's. WinMain's result is the exit code,
// which the page then shows.
#include "vl/resources.h"
#include "vl/session.h"
#include "vl/win32.h"
#include "vl/web.h"

int main()
{
    const int result = vl::run_program(WinMain, vl::make_web_backend(), vl_program_resources(), "");
    vl::report_exit(result);
    return result;
}
