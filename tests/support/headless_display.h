// What the tests of the display and the saver window on the headless screen share.
#pragma once

#include "tests/support/system_state.h"

namespace testsupport {

// A plain visible top-level window, for display tests that need one to own the screen.
inline HWND MakePlainWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TESTWINDOW";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "TESTWINDOW", "test", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
}

}  // namespace testsupport
