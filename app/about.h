// The About dialog shown in configure mode.
#pragma once

#include "platform/win32.h"

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
