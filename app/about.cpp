// The About dialog's procedure: OK or a cancel (Escape, Alt+F4, the close button) ends it, Visit Site
// opens the product's page.
#include "app/about.h"

#include "app/resource.h"

#ifndef QB_SITE_PAGE
#define QB_SITE_PAGE "http://www.quillbrook.example/link"
#endif

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_VISIT_SITE:
      ShellExecuteA(dialog, "open", QB_SITE_PAGE, NULL, NULL, SW_SHOWNORMAL);
      // The focus goes back to OK through the dialog manager, which makes OK the default button
      // again: Enter then closes the box, as before Visit Site was pressed with the keyboard.
      SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, IDOK), TRUE);
      return TRUE;
    case IDOK:
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      // A cancel ends the box as OK does, with 0 to tell it apart; the program ends with 0 either way.
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}
