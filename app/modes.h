// Start-up: the command line, the own path and the four modes.
#pragma once

#include "platform/win32.h"
#include "show/show_block.h"

// What the command line asks for: the About box, the password change, the preview (which shows
// nothing) or the show itself (full screen, or windowed for "w...").
enum SaverMode { Configure = 1, Password = 2, Preview = 3, Run = 4 };

const int kNumberTextSize = 16;

extern char g_ownPath[kPathSize];
extern char g_numberText[kNumberTextSize];  // the password mode's window handle, as text

// Sets g_ownPath and g_dataPath from GetCommandLineA: the player's own file (taken by fixed counts:
// the line less its last two characters, or a quoted path without the quotes and the three after
// them), or in the development build its directory and "file.dat" there. A path too long for
// kPathSize leaves both empty, so that no file is opened. Called first by WinMain.
void DeriveOwnPath();
// The mode from the first two characters of the argument text ('s'/'S' run, 'p' preview, 'a'/'A'
// password, the later one winning; none of them: configure). For the password mode *passwordWindow
// gets the handle whose digits follow at index 3 (blanks and colons passed over). Called by
// WinMain.
SaverMode ParseCommandLine(LPCSTR arguments, HWND* passwordWindow);
// Runs the system's password change for the screen saver, owned by window, through the provider
// library loaded by its full path from the system directory; without it nothing happens.
void ChangeSaverPassword(HWND window);
