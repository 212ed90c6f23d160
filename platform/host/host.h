// Host stand-in internals shared between its files (never included by system code).
#pragma once

#include <string>
#include <vector>

#include "platform/host/testing.h"
#include "platform/win32.h"

namespace host {

struct InputEvent;

// The argument text that the Windows C runtime hands to WinMain: the command line without the
// program name (quoted or not) and without the blanks and control characters after it.
const char* ArgumentText(const char* wholeLine);

// Sets GetCommandLineA's text from the process's own path and arguments, as Windows forms it, once
// the display-mode conventions are taken out (display_mode.h).
// playsChosenShow: the packaged display mode, whose show is the one its user chose (ChosenShow), its own
// file's the demo until then.
void SetProcessCommandLine(int argc, char** argv, bool playsChosenShow = false);

// The file the display mode plays: the show named by the link quillbrook/show under configHome
// ($XDG_CONFIG_HOME when absolute, else home's .config), opened here and named as /proc/self/fd/N (a
// short path that the show cannot change once opened); own when no show is chosen. A choice that cannot
// be opened, or is not a regular file, gives a path that opens nothing: the player's own refusal.
std::string ChosenShow(const char* configHome, const char* home, const std::string& own);
// GetCommandLineA's text from an own path and the system's arguments: where the program has no file of
// its own (the web page).
void SetCommandLineOf(const std::string& ownPath, const std::vector<std::string>& arguments);

// A Windows file name as a host path: backslashes become slashes and trailing blanks go.
std::string HostPath(const char* windowsName);

// A host path in the Windows form the system expects: slashes become backslashes.
std::string WindowsPath(const std::string& hostPath);

// user.cpp: whether a window exists; the sink for the screen's input; a close as the window manager's.
bool WindowExists(HWND window);
void DeliverInput(const InputEvent& event);
void RequestScreenWindowClose();

// user.cpp: a window's client area in the screen's coordinates; false when there is no such window.
bool ClientRectOnScreen(HWND window, RECT* out);

// ddraw.cpp: draws pixels (pitch bytes a row, coloured by colours) onto the desktop's primary at area, clipped to
// it, and shows them: a frame presented. False when there is no desktop primary (full screen, or no device).
bool PaintDesktop(const RECT& area, const BYTE* pixels, LONG pitch, const PALETTEENTRY* colours);

// gdi.cpp: the palette index nearest to a colour.
BYTE NearestIndex(const PALETTEENTRY* palette, COLORREF color);

// dialog.cpp: SendMessageA to a running dialog, answered as the dialog manager answers it; false when
// the handle is no dialog's.
bool SendToDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// testing.cpp: the DirectDraw calls as tests see them. Injected counts the call and gives true with
// the result a test queued for it (the call then does nothing else); DirectDrawRecord holds
// the arguments that tests read back.
bool Injected(testing::DDOp op, HRESULT* result);
testing::DirectDrawLog& DirectDrawRecord();

}  // namespace host
