// Host stand-in for windows, messages and timers (not built yet: every call fails).
#include "platform/win32.h"

ATOM WINAPI RegisterClassA(const WNDCLASSA*) { return 0; }
HWND WINAPI CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) {
  return NULL;
}
BOOL WINAPI DestroyWindow(HWND) { return FALSE; }
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL WINAPI PeekMessageA(LPMSG, HWND, UINT, UINT, UINT) { return FALSE; }
BOOL WINAPI GetMessageA(LPMSG msg, HWND, UINT, UINT) {
  msg->message = WM_QUIT;
  msg->wParam = 0;
  return FALSE;
}
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }
LRESULT WINAPI DispatchMessageA(const MSG*) { return 0; }
BOOL WINAPI WaitMessage() { return FALSE; }
BOOL WINAPI PostMessageA(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void WINAPI PostQuitMessage(int) {}
UINT_PTR WINAPI SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }
HCURSOR WINAPI SetCursor(HCURSOR) { return NULL; }
BOOL WINAPI AdjustWindowRectEx(LPRECT, DWORD, BOOL, DWORD) { return FALSE; }
HDC WINAPI GetDC(HWND) { return NULL; }
int WINAPI ReleaseDC(HWND, HDC) { return 0; }
