// Test tool, run under Wine beside the program: reports what the window system knows about the
// program's windows, which the X side cannot tell (outer size, class, styles, message box text).
//
//   vl_wine_probe window   the main window: key=value lines, or nothing if it does not exist
//   vl_wine_probe boxes    one line per visible "Error" box: its owner's caption and its texts
//   vl_wine_probe resize W H   gives the main window the outer size W x H
//   vl_wine_probe restore      restores the main window from minimised or maximised
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kCaption[] = "Vintalume....";
const char kClassName[] = "Window Class";

std::string TextOf(HWND hwnd)
{
    char buf[512];
    int n = GetWindowTextA(hwnd, buf, sizeof(buf));
    return std::string(buf, n > 0 ? n : 0);
}

std::string ClassOf(HWND hwnd)
{
    char buf[256];
    int n = GetClassNameA(hwnd, buf, sizeof(buf));
    return std::string(buf, n > 0 ? n : 0);
}

int ReportWindow()
{
    HWND hwnd = FindWindowA(kClassName, kCaption);
    if (hwnd == NULL)
        return 1;
    RECT rcWindow, rcClient;
    GetWindowRect(hwnd, &rcWindow);
    GetClientRect(hwnd, &rcClient);
    std::printf("class=%s\n", ClassOf(hwnd).c_str());
    std::printf("caption=%s\n", TextOf(hwnd).c_str());
    std::printf("style=0x%08lx\n", (unsigned long)GetWindowLongA(hwnd, GWL_STYLE));
    std::printf("exstyle=0x%08lx\n", (unsigned long)GetWindowLongA(hwnd, GWL_EXSTYLE));
    std::printf("class_style=0x%08lx\n", (unsigned long)GetClassLongA(hwnd, GCL_STYLE));
    std::printf("outer=%ldx%ld\n", rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top);
    std::printf("client=%ldx%ld\n", rcClient.right - rcClient.left, rcClient.bottom - rcClient.top);
    POINT ptClient = {0, 0};
    ClientToScreen(hwnd, &ptClient);
    std::printf("client_offset=%ld,%ld\n", ptClient.x - rcWindow.left, ptClient.y - rcWindow.top);
    std::printf("menu=%d\n", GetMenu(hwnd) != NULL);
    std::printf("visible=%d\n", IsWindowVisible(hwnd) != 0);
    return 0;
}

BOOL CALLBACK AddChildText(HWND hwnd, LPARAM lParam)
{
    std::string* texts = reinterpret_cast<std::string*>(lParam);
    std::string text = TextOf(hwnd);
    if (!text.empty()) {
        if (!texts->empty())
            *texts += '|';
        *texts += text;
    }
    return TRUE;
}

BOOL CALLBACK ReportBox(HWND hwnd, LPARAM)
{
    if (!IsWindowVisible(hwnd) || TextOf(hwnd) != "Error")
        return TRUE;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    std::string texts;
    EnumChildWindows(hwnd, AddChildText, reinterpret_cast<LPARAM>(&texts));
    std::printf("owner=%s texts=%s\n", owner ? TextOf(owner).c_str() : "", texts.c_str());
    return TRUE;
}

}  // namespace

// Resizes the main window as a user dragging its frame would end up: outer size only.
int ResizeWindow(int width, int height)
{
    HWND hwnd = FindWindowA(kClassName, kCaption);
    if (hwnd == NULL)
        return 1;
    return SetWindowPos(hwnd, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

int RestoreWindow()
{
    HWND hwnd = FindWindowA(kClassName, kCaption);
    if (hwnd == NULL)
        return 1;
    ShowWindow(hwnd, SW_RESTORE);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "window") == 0)
        return ReportWindow();
    if (argc == 2 && std::strcmp(argv[1], "boxes") == 0) {
        EnumWindows(ReportBox, 0);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "restore") == 0)
        return RestoreWindow();
    if (argc == 4 && std::strcmp(argv[1], "resize") == 0)
        return ResizeWindow(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: vl_wine_probe window|boxes|restore|resize WIDTH HEIGHT\n");
    return 2;
}
