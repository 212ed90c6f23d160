// Measures how far colliding sprites reach past the screen's right edge: for each picture size, 20
// sprites with collisions on run 100,000 frames from random starts, and every sprite blit is checked
// against the 640 x 480 back buffer. Not timed: it counts.
#include <cstdio>
#include <cstdlib>

#include "tests/support/fake_surface.h"
#include "tests/test_scene_fixture.h"

namespace {

struct Size {
  LONG w, h;
};

// Widths around the start rule's turning point (w + w = 634) and up to the widest the header accepts,
// each with a short and a tall picture.
const Size kSizes[] = {{100, 100}, {200, 100}, {300, 100}, {317, 100}, {318, 100}, {320, 100}, {400, 100}, {500, 100},
                       {600, 100}, {619, 100}, {100, 300}, {318, 300}, {400, 300}, {500, 400}, {600, 460}, {619, 479}};
const int kSeeds = 5;

struct Tally {
  long frames = 0;
  long framesWithOffscreen = 0;  // frames in which at least one sprite's rectangle passes the back buffer
  long offscreenBlits = 0;       // sprite blits whose rectangle passes the back buffer (refused by BltFast)
  long partial = 0;              // blits clipped to the back buffer: a part of the sprite drawn
  LONG furthestRight = 0;        // the largest x + w a sprite was placed at
};

// A back buffer that only checks each sprite blit's rectangle against its 640 x 480 pixels.
class CheckingBack final : public testsupport::FakeSurface {
 public:
  CheckingBack() : FakeSurface(1, 1, 1) {}
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface*, LPRECT rect, DWORD) override {
    LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    if ((LONG)x < 0 || (LONG)y < 0 || (LONG)x + w > 640 || (LONG)y + h > 480) {
      tally->offscreenBlits++;
      offscreen = true;
    }
    if (w < fullW || h < fullH) tally->partial++;
    return DD_OK;
  }
  Tally* tally = nullptr;
  LONG fullW = 0, fullH = 0;
  bool offscreen = false;
};

void RunFrames(const Size& size, DWORD seed, long frames, Tally* tally) {
  scenetest::FakeDisplay display;
  scenetest::SetImage(size.w, size.h);
  g_showHeader.spriteCount = 20;
  g_showHeader.collisionOn = 1;
  testsupport::RecordingSurface image((DWORD)size.w, (DWORD)size.h);
  CheckingBack back;
  back.tally = tally;
  back.fullW = size.w;
  back.fullH = size.h;
  lpImage1 = &image;
  lpDDSBack = &back;
  StartRandom(seed);
  StartSprites(size.w, size.h);
  for (long f = 0; f < frames; f++) {
    back.offscreen = false;
    MoveSprites();
    for (int i = 0; i < 20; i++) {
      LONG right = g_spriteX[i] + size.w;
      if (right > tally->furthestRight) tally->furthestRight = right;
    }
    tally->frames++;
    if (back.offscreen) tally->framesWithOffscreen++;
  }
  lpImage1 = nullptr;
  lpDDSBack = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = argc > 1 ? atol(argv[1]) : 100000;
  std::printf("20 colliding sprites, %ld frames from each of %d random starts\n", frames, kSeeds);
  std::printf("%9s %15s %15s %15s %14s\n", "w x h", "frames past", "blits past", "blits clipped", "furthest x+w");
  for (const Size& size : kSizes) {
    Tally tally;
    for (int s = 0; s < kSeeds; s++) RunFrames(size, 1000u + 7919u * (DWORD)s, frames, &tally);
    char name[16];
    std::snprintf(name, sizeof name, "%ldx%ld", (long)size.w, (long)size.h);
    std::printf("%9s %15ld %15ld %15ld %14ld\n", name, tally.framesWithOffscreen, tally.offscreenBlits, tally.partial,
                (long)tally.furthestRight);
  }
  return 0;
}
