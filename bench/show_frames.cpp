// Times RenderFrame on a real show, the same program natively and in the browser (the web build's
// bench-frames module): the show's scene set up as the run mode sets it up, on the headless screen, then
// N frames timed with the monotonic clock (performance.now in the browser) around runs of 100 calls, as
// the browser's clock counts only tenths of a millisecond (a run of 25 frames came out in steps of 4 µs,
// as coarse as the difference measured). qb_show_frames SHOW [N [W]]: W frames first untimed (none unless
// given; the browser's optimised code replaces its first quick code meanwhile), then prints one line
// "frames N median_us M p10_us A p90_us B" of the runs' time per frame. QB_HOST_CLOCK fixes the sprites'
// start, so both builds draw the same frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modes.h"
#include "app/saver_window.h"
#include "display/display.h"
#include "platform/host/host.h"
#include "platform/host/testing.h"
#include "scene/scene.h"
#include "show/show_block.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: qb_show_frames SHOW [FRAMES [WARM-UP]]\n");
    return 2;
  }
  int frames = argc > 2 ? atoi(argv[2]) : 2000;
  if (frames < 1) frames = 1;
  int warmUp = argc > 3 ? atoi(argv[3]) : 0;
  host::testing::UseHeadlessScreen();
  std::string line = "\"" + host::WindowsPath(argv[1]) + "\" /s";
  host::testing::SetCommandLine(line.c_str());
  static int moduleAnchor;
  DeriveOwnPath();
  if (!ReadShowHeader() || !CreateSaverWindow((HINSTANCE)&moduleAnchor, TRUE) ||
      InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen) != 0) {
    fprintf(stderr, "qb_show_frames: %s cannot be shown\n", argv[1]);
    return 1;
  }
  FillSurface(lpDDSBack, g_backgroundIndex);
  FillSurface(lpDDSPrimary, g_backgroundIndex);
  if (!SetupScene()) return 1;

  for (int i = 0; i < warmUp; i++) RenderFrame();
  const int kRun = 100;
  int runs = (frames + kRun - 1) / kRun;
  std::vector<double> us((size_t)runs);
  for (int r = 0; r < runs; r++) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRun; i++) RenderFrame();
    us[(size_t)r] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kRun;
  }
  frames = runs * kRun;
  ReleaseScene();
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[(size_t)(q * (runs - 1))]; };
  printf("frames %d median_us %.1f p10_us %.1f p90_us %.1f\n", frames, at(0.5), at(0.1), at(0.9));
  return 0;
}
