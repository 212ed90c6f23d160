// The About dialog shown in configure mode.
#pragma once

#include "platform/win32.h"

// The About dialog's procedure (DialogBoxParamA, IDD_ABOUT): Visit Site opens the product's page in
// the browser and OK ends the dialog with 1; TRUE for those two commands, FALSE for everything
// else.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
