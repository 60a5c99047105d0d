// The stack protector's guard and its failure, for the Windows program: the
// compiler's cookies without the runtime library that usually brings them,
// which would add a sixth system library (ADVAPI32, for its random numbers).
#include <windows.h>

extern "C" {

// Compared by every protected function on its way out; set before WinMain.
void* __stack_chk_guard = (void*)0x2F6A1C5D;

// A smashed stack ends the process at once, with the status the system's
// own cookie check gives.
__attribute__((noreturn)) void __stack_chk_fail(void)
{
    TerminateProcess(GetCurrentProcess(), 0xC0000409);  // STATUS_STACK_BUFFER_OVERRUN
    for (;;)
        Sleep(INFINITE);
}

}  // extern "C"

// Runs from the start-up code before the program's own constructors, while
// no protected function is on the stack: the guard then differs from start
// to start, mixed from the clock, the process and thread ids and where the
// system loaded the program.
__attribute__((constructor(101), optimize("no-stack-protector"))) static void InitStackGuard(void)
{
    FILETIME ftNow;
    LARGE_INTEGER liCounter;
    GetSystemTimeAsFileTime(&ftNow);
    QueryPerformanceCounter(&liCounter);
    UINT_PTR uGuard = (UINT_PTR)ftNow.dwLowDateTime ^ (UINT_PTR)ftNow.dwHighDateTime;
    uGuard ^= (UINT_PTR)GetCurrentProcessId() << 16;
    uGuard ^= (UINT_PTR)GetCurrentThreadId();
    uGuard ^= (UINT_PTR)GetTickCount() << 8;
    uGuard ^= (UINT_PTR)liCounter.LowPart ^ (UINT_PTR)liCounter.HighPart;
    uGuard ^= (UINT_PTR)&uGuard;
    if (uGuard == 0)
        uGuard = 0x2F6A1C5D;
    __stack_chk_guard = (void*)uGuard;
}
