// The main window's procedure and its teardown.
#pragma once

#include "../render/winapi.h"

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ReleaseScene(void);
