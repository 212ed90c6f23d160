// Brings the host platform into a known state for tests of the display and the saver window, and back.
#pragma once

#include "app/saver_window.h"
#include "display/display.h"
#include "platform/host/testing.h"
#include "scene/scene.h"

namespace testsupport {

// Forgets every window, message, display object and record, and empties the system's variables.
inline void ResetHostPlatform() {
  host::testing::UseHeadlessScreen();
  host::testing::ResetDirectDraw();  // no injected result may reach the releases below
  ReleaseSurface(&lpImage1);
  ReleaseSurface(&lpText1);
  lpImage1 = lpText1 = NULL;
  ReleaseDisplay();
  lpDD = NULL;
  lpDDSPrimary = lpDDSBack = NULL;
  lpDDPal = NULL;
  g_displayMode = 0;
  g_lastResult = 0;
  g_windowRect = {0, 0, 640, 480};
  host::testing::ResetWindows();
  host::testing::ResetDirectDraw();
  host::testing::SetFrameLimit(-1);
  host::testing::SetPresentObserver(nullptr);
  host::testing::SetRefreshRate(host::testing::kHeadlessRefresh);
  g_saverWindow = NULL;
  g_active = 0;
  g_firstFrameDone = 0;
  g_mouseRefX = g_mouseRefY = 0;
}

// A plain visible top-level window, for display tests that need one to own the screen.
inline HWND MakePlainWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TESTWINDOW";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "TESTWINDOW", "test", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
}

}  // namespace testsupport
