// Host stand-in: the Win32, GDI and shell calls the system makes, declared as the system calls them.
#pragma once

#include "types.h"

// kernel (host/kernel.cpp, host/files.cpp, host/time.cpp)
LPSTR WINAPI GetCommandLineA();
// Failure is INVALID_HANDLE_VALUE, not null, so a plain null test would miss it; LoadGifPalette
// compares against that value and returns 2.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD attributes, HANDLE templateFile);
// With a null distanceHigh the distance is a signed 32-bit value. LoadGifPalette adds 13 to its
// offset as a DWORD, so a huge offset wraps instead of overflowing a LONG; an offset of 0 seeks to
// byte 13. On INVALID_SET_FILE_POINTER it skips the read and the palette stays black.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// Reaching the end of the file gives a short count, not a failure. LoadGifPalette looks at neither
// the result nor the count: it relies on its zeroed 768-byte buffer keeping zeros wherever nothing
// was read.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
HMODULE WINAPI LoadLibraryA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
int WINAPI lstrlenA(LPCSTR text);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void WINAPI Sleep(DWORD milliseconds);

// winmm (host/time.cpp)
UINT WINAPI timeBeginPeriod(UINT period);
UINT WINAPI timeEndPeriod(UINT period);

// user (host/user.cpp, host/dialog.cpp)
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
BOOL WINAPI WaitMessage();
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);

// gdi (host/gdi.cpp)
HGDIOBJ WINAPI GetStockObject(int object);
// A negative height asks for the character height: OpenBoxFont turns 8 points into (8 * 96 + 36) /
// 72 = 11 and passes -11. A null result sends it to the built-in fixed font.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Returns the object selected before, and null means failure. OpenBoxFont and TextWidth test this
// on a newly made DeviceContext, so even the first selection must return non-null or they use
// their fallback widths.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
int WINAPI SetBkMode(HDC dc, int mode);
// Box code measures on a 1 x 1 context, so the size must not depend on the surface. A width of 312
// for the 52 letters gives a base unit of (312 / 26 + 1) / 2 = 6.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
int WINAPI GetDeviceCaps(HDC dc, int index);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

// shell (host/shell.cpp)
HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

// C streams: a file name's trailing blanks are ignored when it is opened, as Windows does.
namespace host {
FILE* OpenStream(const char* name, const char* mode);
}
// Being a function-like macro, this also rewrites qualified calls: std::fopen(a, b) would become
// std::host::OpenStream(a, b) and fail to compile. A bare fopen without parentheses is left alone.
#define fopen(name, mode) host::OpenStream(name, mode)
