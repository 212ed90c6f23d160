// One frame of the show on the headless screen, beside the memory traffic of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "scene/scene.h"
#include "show/show_block.h"

namespace {

const int kSprites = 20;
const int kSide = 100;
const int kBannerHeight = 50;

// The heaviest show: 20 keyed sprites of 100 x 100 and a 255-character banner at height 50, in the middle.
bool SetUpHeaviestShow() {
  std::memset(&g_showHeader, 0, sizeof g_showHeader);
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
  if (InitDisplay(NULL, 640, 480, 8, 0) != 0) return false;
  if (!SetupScene()) return false;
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
  state.SetBytesProcessed(state.iterations() * (int64_t)(640 * 480 * 3 + kSprites * kSide * kSide +
                                                        640 * g_textSize.cy));
  ReleaseScene();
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
