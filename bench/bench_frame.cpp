// One frame of the show on the headless screen, beside the memory traffic of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"
#include "tests/support/headless_display.h"

namespace {

const int kSprites = 20;
const int kSide = 100;
const int kBannerHeight = 50;

// The heaviest show: 20 keyed sprites of 100 x 100 and a 255-character banner at height 50, in the middle.
bool SetUpHeaviestShow() {
  testsupport::ResetSystemState();
  ImageRecord& image = g_showHeader.images[0];
  image.width = kSide;
  image.height = kSide;
  image.transparentIndex = 5;
  image.imageType = 'n';
  g_showHeader.spriteCount = kSprites;
  g_showHeader.collisionOn = 1;
  g_showHeader.scrollSpeed = 2;
  g_showHeader.fontFace = 1;
  g_showHeader.fontHeight = kBannerHeight;
  g_showHeader.fontWeight = 1;
  g_showHeader.textPlace = 2;
  g_showHeader.textColorIndex = 1;
  for (int i = 0; i < kMessageSize; i++) g_showHeader.message[i] = (char)('A' + i % 26);
  g_showHeader.message[kMessageSize] = 0;
  // Full screen with its flip chain, as the show runs; the headless screen does not wait for a retrace.
  HWND window = testsupport::MakePlainWindow();
  if (!window || InitDisplay(window, 640, 480, 8, kDisplayFullScreen) != 0) return false;
  if (!SetupScene()) return false;
  // A round picture on its key colour, as a sprite usually is: the corners are transparent.
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  if (lpImage1->Lock(NULL, &desc, DDLOCK_WAIT, NULL) != DD_OK) return false;
  BYTE* pixels = (BYTE*)desc.lpSurface;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      int dx = x - kSide / 2, dy = y - kSide / 2;
      pixels[y * desc.lPitch + x] = dx * dx + dy * dy < (kSide / 2) * (kSide / 2) ? (BYTE)(20 + (x ^ y) % 100) : 5;
    }
  lpImage1->Unlock(desc.lpSurface);
  for (int i = 0; i < 256; i++) g_palette[i] = PALETTEENTRY{(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
  SetPaletteEntries(g_palette);
  // Start the banner part-way through its pass, so that letters are in view from the first frame.
  for (int f = 0; f < 200; f++) RenderFrame();
  return true;
}

void BM_RenderFrame(benchmark::State& state) {
  if (!SetUpHeaviestShow()) {
    state.SkipWithError("the headless display could not be set up");
    return;
  }
  for (auto _ : state) RenderFrame();
  state.SetBytesProcessed(state.iterations() *
                          (int64_t)(640 * 480 * 3 + kSprites * kSide * kSide + 640 * g_textSize.cy));
  ReleaseScene();
  testsupport::ResetSystemState();
}
BENCHMARK(BM_RenderFrame);

// The bound: every byte a frame writes, written with memset and memcpy: the clear of the back buffer, the
// sprites' rows, the clear of the text surface, the text strip's rows and the presented screen.
void BM_TouchSameBytes(benchmark::State& state) {
  const int stripRows = kBannerHeight + 1;
  std::vector<unsigned char> back(640 * 480), text(640 * 480), screen(640 * 480), picture(kSide * kSide, 7);
  for (auto _ : state) {
    std::memset(back.data(), 3, back.size());
    for (int s = 0; s < kSprites; s++) {
      unsigned char* at = back.data() + (s * 13) * 640 + s * 26;
      for (int row = 0; row < kSide; row++) std::memcpy(at + row * 640, picture.data() + row * kSide, kSide);
    }
    std::memset(text.data(), 194, text.size());
    std::memcpy(back.data() + 214 * 640, text.data(), (size_t)640 * stripRows);
    std::memcpy(screen.data(), back.data(), screen.size());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)(640 * 480 * 3 + kSprites * kSide * kSide + 640 * stripRows));
}
BENCHMARK(BM_TouchSameBytes);

}  // namespace
