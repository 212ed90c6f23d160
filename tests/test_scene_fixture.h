// What the scene tests share: the scene's variables set back to their start, and a fake display put in place.
#pragma once

#include <cstring>

#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"
#include "tests/support/recording_ddraw.h"
#include "tests/support/system_state.h"

namespace scenetest {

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
    testsupport::ResetSystemState();
    lpDD = &device;
    lpDDSPrimary = &primary;
    lpDDSBack = &back;
    lpDDPal = &palette;
  }
  // Its own objects are taken out of the variables before the reset releases what is left there.
  ~FakeDisplay() {
    for (LPDIRECTDRAWSURFACE* s : {&lpDDSPrimary, &lpDDSBack, &lpImage1, &lpText1})
      if (Owns(*s)) *s = NULL;
    if (lpDDPal == &palette) lpDDPal = NULL;
    if (lpDD == &device) lpDD = NULL;
    testsupport::ResetSystemState();
  }

  bool Owns(LPDIRECTDRAWSURFACE s) const {
    if (s == &primary || s == &back) return true;
    for (const auto& made : device.surfaces)
      if (s == made.get()) return true;
    return false;
  }

  testsupport::RecordingDirectDraw device;
  testsupport::RecordingSurface primary;
  testsupport::RecordingSurface back;
  testsupport::RecordingPalette palette;
};

}  // namespace scenetest
