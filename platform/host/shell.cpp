// Host stand-in for ShellExecuteA (not built yet: nothing is opened).
#include "platform/win32.h"

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, int) { return (HINSTANCE)(INT_PTR)2; }
