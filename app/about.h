// The About dialog shown in configure mode.
#pragma once

#include "platform/win32.h"

// The About dialog's procedure (DialogBoxParamA, IDD_ABOUT): Visit Site opens the product's page in
// the browser and gives the focus back to OK; OK ends the dialog with 1 and a cancel (IDCANCEL:
// Escape, Alt+F4, the close button) with 0; TRUE for those three commands, FALSE for everything
// else.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
