// Host stand-in for dialogs (not built yet: no dialog can be shown).
#include "platform/win32.h"

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }
BOOL WINAPI EndDialog(HWND, INT_PTR) { return FALSE; }
