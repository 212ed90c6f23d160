// Host stand-in for GDI (not built yet: every call fails).
#include "platform/win32.h"

HGDIOBJ WINAPI GetStockObject(int) { return NULL; }
HFONT WINAPI CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR) {
  return NULL;
}
BOOL WINAPI DeleteObject(HGDIOBJ) { return FALSE; }
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) { return NULL; }
COLORREF WINAPI SetTextColor(HDC, COLORREF) { return CLR_INVALID; }
int WINAPI SetBkMode(HDC, int) { return 0; }
BOOL WINAPI GetTextExtentPoint32A(HDC, LPCSTR, int, LPSIZE) { return FALSE; }
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) { return FALSE; }
