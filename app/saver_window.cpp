// The topmost saver window, its input rules and the main loop.
#include "app/saver_window.h"

#include "scene/scene.h"

HWND g_saverWindow;
DWORD g_active;
DWORD g_firstFrameDone;
LONG g_mouseRefX;
LONG g_mouseRefY;

// Not built yet: no window can be made, so a run ends after the header check.
int CreateSaverWindow(HINSTANCE, BOOL) { return 0; }

LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

int RunMessageLoop() {
  ReleaseScene();
  return 0;
}
