// Start-up: the command line, the own path and the four modes.
#pragma once

#include "platform/win32.h"
#include "show/show_block.h"

enum SaverMode { Configure = 1, Password = 2, Preview = 3, Run = 4 };

const int kNumberTextSize = 16;

extern char g_ownPath[kPathSize];
extern char g_numberText[kNumberTextSize];

void DeriveOwnPath();
SaverMode ParseCommandLine(LPCSTR arguments, HWND* passwordWindow);
void ChangeSaverPassword(HWND window);
