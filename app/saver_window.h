// The topmost saver window, its input rules and the main loop.
#pragma once

#include "platform/win32.h"

extern HWND g_saverWindow;
extern DWORD g_active;          // set by the first activation: frames are drawn from then on
extern DWORD g_firstFrameDone;  // 1 once a frame has been drawn; until then the mouse cannot end the show
extern LONG g_mouseRefX;        // where the mouse was at its last move message
extern LONG g_mouseRefY;

// Registers the window class and makes the topmost saver window: a 640 x 480 popup (full screen), or
// a captioned window whose client area is 640 x 480 (windowed, which also sets g_windowRect to its
// outer rectangle). 1 made, 0 not. Called by start-up.
int CreateSaverWindow(HINSTANCE instance, BOOL fullScreen);
// The saver window's procedure: a key, a click or a system command asks to close, as does a mouse
// jump of more than 10 pixels after the first frame; closing the window ends the message loop.
LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws a frame whenever no message waits and the window is active, until the quit message; then
// releases the scene (and with it the display). Gives the quit message's code. Called by start-up.
int RunMessageLoop();
