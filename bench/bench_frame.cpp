// One frame of the show on the headless screen, beside a minimal loop that moves the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// One frame, a function of its own so that bench/instructions.sh can count it.
[[gnu::noinline]] void MeasuredRenderFrame() { RenderFrame(); }

void BM_RenderFrame(benchmark::State& state) {
  if (!SetUpHeaviestShow()) {
    state.SkipWithError("the headless display could not be set up");
    return;
  }
  for (auto _ : state) MeasuredRenderFrame();
  state.counters["strip_rows"] = g_textSize.cy;
  ReleaseScene();
  testsupport::ResetSystemState();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

// The bound: the same frame's memory traffic, each step as one plain loop over its bytes. The back buffer
// is filled; each sprite's rows are copied past their key colour, which reads the picture and the back
// buffer and writes the back buffer; the text surface is cleared whole; the banner's strip is copied
// past its key colour in the same way; and the back buffer is copied to the screen.
struct Frame {
  std::vector<unsigned char> back, text, screen, picture;
};

typedef unsigned char Pixels __attribute__((vector_size(16)));

inline Pixels PastKey(const unsigned char* in, const unsigned char* out, Pixels keys) {
  Pixels from, to;
  std::memcpy(&from, in, 16);
  std::memcpy(&to, out, 16);
  Pixels skip = (Pixels)(from == keys);
  return (to & skip) | (from & ~skip);
}

// Copies n >= 16 bytes except those equal to key, 16 at a time; the last 16, which may overlap the ones
// before, are worked out first, from the bytes as they were, and stored last.
inline void CopyPastKey(unsigned char* out, const unsigned char* in, size_t n, unsigned char key) {
  Pixels keys;
  std::memset(&keys, key, sizeof keys);
  Pixels last = PastKey(in + n - 16, out + n - 16, keys);
  for (size_t c = 0; c + 16 <= n; c += 16) {
    Pixels to = PastKey(in + c, out + c, keys);
    std::memcpy(out + c, &to, 16);
  }
  std::memcpy(out + n - 16, &last, 16);
}

[[gnu::noinline]] void MeasuredBound(Frame& f, int stripRows) {
  std::memset(f.back.data(), 3, f.back.size());
  for (int s = 0; s < kSprites; s++) {
    unsigned char* at = f.back.data() + (s * 17) * 640 + s * 26;
    for (int row = 0; row < kSide; row++) CopyPastKey(at + row * 640, f.picture.data() + row * kSide, kSide, 5);
  }
  std::memset(f.text.data(), 194, f.text.size());
  for (int row = 0; row < stripRows; row++)
    CopyPastKey(f.back.data() + (214 + row) * 640, f.text.data() + row * 640, 640, 194);
  std::memcpy(f.screen.data(), f.back.data(), f.screen.size());
}

Frame MakeBoundFrame() {
  Frame f{std::vector<unsigned char>(640 * 480), std::vector<unsigned char>(640 * 480),
          std::vector<unsigned char>(640 * 480), std::vector<unsigned char>(kSide * kSide)};
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      int dx = x - kSide / 2, dy = y - kSide / 2;
      f.picture[y * kSide + x] =
          dx * dx + dy * dy < (kSide / 2) * (kSide / 2) ? (unsigned char)(20 + (x ^ y) % 100) : 5;
    }
  return f;
}

void BM_SameTrafficBound(benchmark::State& state) {
  // The strip as tall as the show's text.
  int stripRows = 0;
  if (SetUpHeaviestShow()) {
    stripRows = g_textSize.cy;
    ReleaseScene();
  }
  testsupport::ResetSystemState();
  if (stripRows <= 0) {
    state.SkipWithError("the headless display could not be set up");
    return;
  }
  Frame f = MakeBoundFrame();
  for (auto _ : state) {
    MeasuredBound(f, stripRows);
    benchmark::DoNotOptimize(f.screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["strip_rows"] = stripRows;
}
BENCHMARK(BM_SameTrafficBound)->Unit(benchmark::kMicrosecond);

// The two above side by side in one process, for a shared machine: blocks of frames and of the bound in
// turn, long enough for each to work in its own warm caches and short enough for both to meet the same
// load; ratio is the median block of frames over the median block of the bound.
void BM_RenderFrameOverBound(benchmark::State& state) {
  if (!SetUpHeaviestShow()) {
    state.SkipWithError("the headless display could not be set up");
    return;
  }
  int stripRows = g_textSize.cy;
  Frame f = MakeBoundFrame();
  const int kBlock = 200;
  std::vector<double> frames, bounds;
  auto block = [&](auto step) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; i++) step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kBlock;
  };
  for (auto _ : state) {
    frames.push_back(block([] { MeasuredRenderFrame(); }));
    bounds.push_back(block([&] {
      MeasuredBound(f, stripRows);
      benchmark::DoNotOptimize(f.screen.data());
      benchmark::ClobberMemory();
    }));
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["frame_us"] = median(frames);
  state.counters["bound_us"] = median(bounds);
  state.counters["ratio"] = median(frames) / median(bounds);
  ReleaseScene();
  testsupport::ResetSystemState();
}
BENCHMARK(BM_RenderFrameOverBound)->Unit(benchmark::kMillisecond);

}  // namespace
