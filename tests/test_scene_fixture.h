// What the scene tests share: the scene's variables set back to their start, and a fake display put in place.
#pragma once

#include <cstring>

#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"
#include "tests/support/recording_ddraw.h"

namespace scenetest {

// The scene's, the display's and the show header's variables as at program start.
inline void ResetSceneState() {
  std::memset(&g_showHeader, 0, sizeof g_showHeader);
  std::memset(g_palette, 0, sizeof g_palette);
  std::memset(g_spriteX, 0, sizeof g_spriteX);
  std::memset(g_spriteY, 0, sizeof g_spriteY);
  std::memset(g_spriteDX, 0, sizeof g_spriteDX);
  std::memset(g_spriteDY, 0, sizeof g_spriteDY);
  g_backgroundIndex = 0;
  g_textKeyIndex = 0;
  g_scrollX = 0;
  g_textSize = SIZE{0, 0};
  g_bannerFont = nullptr;
  lpImage1 = nullptr;
  lpText1 = nullptr;
  lpDD = nullptr;
  lpDDSPrimary = nullptr;
  lpDDSBack = nullptr;
  lpDDPal = nullptr;
  g_displayMode = 0;
}

// A show header with image 0 of the given size, no colour key and no GIF data.
inline void SetImage(LONG width, LONG height, LONG transparentIndex = kNoColorKey) {
  ImageRecord& image = g_showHeader.images[0];
  image.width = width;
  image.height = height;
  image.transparentIndex = transparentIndex;
  image.imageType = 'n';
}

// A fake display in the display module's variables, windowed; taken out again at the end of the test.
class FakeDisplay {
 public:
  FakeDisplay() : primary(640, 480, &device.log, "primary"), back(640, 480, &device.log, "back"), palette(&device.log) {
    ResetSceneState();
    lpDD = &device;
    lpDDSPrimary = &primary;
    lpDDSBack = &back;
    lpDDPal = &palette;
  }
  ~FakeDisplay() {
    if (g_bannerFont) DeleteObject(g_bannerFont);
    ResetSceneState();
  }

  testsupport::RecordingDirectDraw device;
  testsupport::RecordingSurface primary;
  testsupport::RecordingSurface back;
  testsupport::RecordingPalette palette;
};

}  // namespace scenetest
