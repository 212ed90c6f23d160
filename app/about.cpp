// The About dialog's procedure: OK ends it, Visit Site opens the product's page.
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
      return TRUE;
    case IDOK:
      EndDialog(dialog, 1);
      return TRUE;
  }
  return FALSE;
}
