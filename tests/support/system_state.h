// The one reset of the system's state for in-process tests: every module's variables as at program
// start, and the host platform with nothing in it.
//
//   void SetUp() override { testsupport::ResetSystemState(); }
//   void TearDown() override { testsupport::ResetSystemState(); }
//
// Host objects that the variables still hold are released first (surfaces, the display, the banner
// font); a test that put objects of its own into them (a fake display) takes them out before.
// Then every window, message, timer, class, record, injected result, queued dialog input and
// recorded call of the host platform is forgotten, and the headless screen is chosen.
// A module variable added to the system belongs here too.
#pragma once

#include <cstring>

#include "app/modes.h"
#include "app/saver_window.h"
#include "display/display.h"
#include "platform/host/testing.h"
#include "scene/scene.h"
#include "show/show_block.h"

namespace testsupport {

inline void ResetSystemState() {
  host::testing::UseHeadlessScreen();
  host::testing::ResetDirectDraw();  // no injected result may reach the releases below
  if (g_bannerFont) DeleteObject(g_bannerFont);
  ReleaseSurface(&lpImage1);
  ReleaseSurface(&lpText1);
  ReleaseDisplay();

  // app/
  g_ownPath[0] = g_dataPath[0] = g_numberText[0] = 0;
  g_saverWindow = NULL;
  g_active = 0;
  g_firstFrameDone = 0;
  g_mouseRefX = g_mouseRefY = 0;
  // show/
  std::memset(&g_showHeader, 0, sizeof g_showHeader);
  // display/
  lpDD = NULL;
  lpDDSPrimary = lpDDSBack = NULL;
  lpDDPal = NULL;
  lpDDClipper = NULL;
  g_displayMode = 0;
  g_lastResult = 0;
  g_windowRect = {0, 0, 640, 480};
  // scene/
  lpImage1 = lpText1 = NULL;
  std::memset(g_palette, 0, sizeof g_palette);
  g_backgroundIndex = 0;
  g_textKeyIndex = 0;
  std::memset(g_spriteX, 0, sizeof g_spriteX);
  std::memset(g_spriteY, 0, sizeof g_spriteY);
  std::memset(g_spriteDX, 0, sizeof g_spriteDX);
  std::memset(g_spriteDY, 0, sizeof g_spriteDY);
  g_scrollX = 0;
  g_bannerFont = NULL;
  g_textSize = SIZE{0, 0};

  // The host platform.
  host::testing::ResetWindows();
  host::testing::ResetDirectDraw();
  host::testing::SetFrameLimit(-1);
  host::testing::SetPresentObserver(nullptr);
  host::testing::SetRefreshRate(host::testing::kHeadlessRefresh);
  host::testing::SetFlipWaits(false);
  host::testing::UseRealClock();
  host::testing::SetActivateOnCreate(true);
  host::testing::ClearMessageBoxCalls();
  host::testing::ClearDialogInput();
  host::testing::ClearDialogLayouts();
  host::testing::ClearShellExecuteCalls();
  host::testing::SetCommandLine(nullptr);
  host::testing::SetSystemDirectory(nullptr);
}

}  // namespace testsupport
