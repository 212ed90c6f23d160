// The topmost saver window, its input rules and the main loop.
#pragma once

#include "platform/win32.h"

extern HWND g_saverWindow;
extern DWORD g_active;
extern DWORD g_firstFrameDone;
extern LONG g_mouseRefX;
extern LONG g_mouseRefY;

int CreateSaverWindow(HINSTANCE instance, BOOL fullScreen);
LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int RunMessageLoop();
