// Host stand-in: the Win32 types, records and constants the system uses, with their published values.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// The Win32 long types are 32 bits wide, while the host's own long may be 64, so these four are
// built on fixed-width types. Code that stores, masks or lets a DWORD wrap round relies on that
// width.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t HRESULT;
typedef int INT;
// From here to LRESULT, leaving out COLORREF, the integers are as wide as a pointer, so a pointer
// cast into a message parameter comes back whole. Casting one to int or DWORD on a 64-bit host
// would lose the upper half.
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef void* HANDLE;
typedef int64_t LONGLONG;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL 0
#endif

// Handles are distinct pointer types, as with the SDK's STRICT handles.
#define QB_HOST_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name
// Each line makes its own struct pointer, so passing an HDC where an HWND is wanted does not
// compile. The struct behind it only gives the type its identity.
QB_HOST_HANDLE(HWND);
QB_HOST_HANDLE(HINSTANCE);
QB_HOST_HANDLE(HDC);
QB_HOST_HANDLE(HFONT);
QB_HOST_HANDLE(HBRUSH);
QB_HOST_HANDLE(HCURSOR);
QB_HOST_HANDLE(HICON);
QB_HOST_HANDLE(HMENU);
#undef QB_HOST_HANDLE
typedef HINSTANCE HMODULE;
// As a void pointer it takes an HFONT or HBRUSH without a cast; the way back needs an explicit
// one, which the compiler cannot check.
typedef void* HGDIOBJ;

// Cast it to the function's real signature before calling; the empty parameter list says nothing
// about the arguments.
typedef INT_PTR (*FARPROC)();
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// By Win32 custom right and bottom lie just outside the rectangle, so its width is right - left
// with nothing added.
struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
typedef SIZE* LPSIZE;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef unsigned short ATOM;

// The order of the fields matters: tables such as kLowStatic fill them by position, as red, green,
// blue, flags.
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;

// Declared but not defined: pointers to it can be passed along, but nothing can look inside. The
// same holds for OVERLAPPED.
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// The halves come out unsigned. A packed coordinate of -2 reads as 0xFFFE, 65534, until it is cast
// to a signed 16-bit type.
inline WORD LOWORD(ULONG_PTR v) { return (WORD)(v & 0xFFFF); }
inline WORD HIWORD(ULONG_PTR v) { return (WORD)((v >> 16) & 0xFFFF); }
// hi is widened to DWORD before the shift, as a WORD would be promoted to signed int.
// MAKELPARAM(320, 240) gives 0x00F00140.
inline LPARAM MAKELPARAM(WORD lo, WORD hi) { return (LPARAM)(DWORD)((DWORD)lo | ((DWORD)hi << 16)); }
// Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF. The top byte stays 0, so no colour made
// here equals CLR_INVALID.
inline COLORREF RGB(BYTE r, BYTE g, BYTE b) { return (COLORREF)r | ((COLORREF)g << 8) | ((COLORREF)b << 16); }
inline BYTE GetRValue(COLORREF c) { return (BYTE)(c & 0xFF); }
inline BYTE GetGValue(COLORREF c) { return (BYTE)((c >> 8) & 0xFF); }
inline BYTE GetBValue(COLORREF c) { return (BYTE)((c >> 16) & 0xFF); }
// Carries a 16-bit number in a string pointer. Such a value must be told from a real string by its
// size, below 0x10000, before anything reads through it.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

constexpr HRESULT S_OK = 0;
// The failure codes have the top bit set, so as a signed HRESULT they are negative and a test for
// less than zero finds them.
constexpr HRESULT E_NOTIMPL = (HRESULT)0x80004001u;
constexpr HRESULT E_FAIL = (HRESULT)0x80004005u;
constexpr HRESULT E_OUTOFMEMORY = (HRESULT)0x8007000Eu;
constexpr HRESULT E_INVALIDARG = (HRESULT)0x80070057u;
constexpr HRESULT CLASS_E_NOAGGREGATION = (HRESULT)0x80040110u;

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// The SYS variants come for keys pressed with Alt held, and for F10, in place of the plain key
// messages.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_USER = 0x0400;

// In WM_SYSCOMMAND the low four bits of wParam belong to the system; mask with 0xFFF0 before
// comparing.
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_OEM_8 = 0xDF;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM WA_CLICKACTIVE = 2;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr LPARAM HTCLIENT = 1;

// Window and class styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
// This is WS_BORDER and WS_DLGFRAME together, so a test for a caption must find both bits, not
// just a non-zero result.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with the minimize and maximize boxes below: the meaning
// depends on whether the style belongs to a control or a top-level window.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD SS_CENTER = 0x1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT MB_OK = 0x0;
constexpr int SW_SHOWNORMAL = 1;
// Zero, so it cannot be tested as a bit; test for PM_REMOVE instead.
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;

// GDI.
// The performance counter's value (QueryPerformanceCounter); only the 64-bit view is used.
union LARGE_INTEGER {
  // Signed, so the difference of two readings may be negative. The host counts nanoseconds here,
  // to match the frequency of 1000000000 it reports.
  LONGLONG QuadPart;
};

constexpr int VREFRESH = 116;  // GetDeviceCaps: the display's vertical refresh rate in Hz (0, 1: default)
constexpr UINT TIMERR_NOERROR = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr int BLACK_BRUSH = 4;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// A macro, because a cast from integer to pointer cannot be a constexpr value. It is not null, so
// a null test does not catch it.
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

// Files.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
// A failed file open gives this rather than null, so compare against it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Counts the terminating zero: a buffer of this size holds a path of 259 characters.
constexpr int MAX_PATH = 260;
