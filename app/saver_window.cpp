// The topmost saver window, its input rules and the main loop.
#include "app/saver_window.h"

#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"

HWND g_saverWindow;
DWORD g_active;
DWORD g_firstFrameDone;
LONG g_mouseRefX;
LONG g_mouseRefY;

static const char kClassName[] = "DEB";
static const char kWindowTitle[] = "QuillbrookAnimator";
static const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

int CreateSaverWindow(HINSTANCE instance, BOOL fullScreen) {
  WNDCLASSA wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SaverWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = NULL;
  wc.hCursor = NULL;
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);

  DWORD style = WS_POPUP | WS_VISIBLE;
  int width = kScreenWidth, height = kScreenHeight;
  if (!fullScreen) {
    style = kWindowedStyle;
    g_windowRect.left = 0;
    g_windowRect.top = 0;
    g_windowRect.right = kScreenWidth;
    g_windowRect.bottom = kScreenHeight;
    AdjustWindowRectEx(&g_windowRect, style, FALSE, 0);
    width = g_windowRect.right - g_windowRect.left;
    height = g_windowRect.bottom - g_windowRect.top;
  }
  // Windowed, the window takes the adjusted rectangle's size, so that its client area holds the
  // whole 640 x 480 frame; it stands at the screen's top-left corner, caption and all.
  g_saverWindow =
      CreateWindowExA(WS_EX_TOPMOST, kClassName, kWindowTitle, style, 0, 0, width, height, NULL, NULL, instance, NULL);
  return g_saverWindow != NULL;
}

static void RequestClose(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

// A jump of more than 10 pixels along either axis between two mouse-move messages ends the show;
// until the first frame is done the reference follows the cursor, so nothing ends it before then.
static void CheckMouseMove(HWND window, LPARAM lParam) {
  LONG x = LOWORD(lParam);
  LONG y = HIWORD(lParam);
  if (g_firstFrameDone == 0) {
    g_mouseRefX = x;
    g_mouseRefY = y;
  }
  LONG dx = g_mouseRefX - x;
  LONG dy = g_mouseRefY - y;
  if (dx > 10 || dy > 10 || dx < -10 || dy < -10) RequestClose(window);
  g_mouseRefX = x;
  g_mouseRefY = y;
}

LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (LOWORD(wParam) != 0) g_active = (DWORD)wParam;
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      PostQuitMessage(0);
      break;
    case WM_SETCURSOR:
      SetCursor(NULL);
      break;
    case WM_KEYDOWN:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      RequestClose(window);
      break;
    case WM_MOUSEMOVE:
      CheckMouseMove(window, lParam);
      break;
    case WM_SYSKEYUP:
      // Releasing a key held with Alt gets no default processing (which could open the window menu).
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int RunMessageLoop() {
  SetTimer(g_saverWindow, 0, 100, NULL);
  SetCursor(NULL);
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, NULL, 0, 0)) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (g_active) {
      RenderFrame();
      g_firstFrameDone = 1;
    } else {
      WaitMessage();
    }
  }
  ReleaseScene();
  return (int)msg.wParam;
}
