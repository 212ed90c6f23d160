// The host player's show on an X screen (Xvfb) as a process: where and in which colours it stands, and
// its pace: a one-letter banner moving one pixel a frame, seen in two screenshots some seconds apart,
// gives the frames a second (55 to 65 on a screen of unknown rate).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/show_picture.h"
#include "tests/support/x_screenshot.h"
#include "tests/support/x_server.h"
#include "tools/show_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextIndex = 230;
constexpr int kBackgroundIndex = 200;

class ShowOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xwd", X_OK) != 0) GTEST_SKIP() << "Xvfb and xwd";
    directory = testsupport::ScratchDirectory("show-on-screen");
    ASSERT_FALSE(directory.empty());
    // Every entry a colour of its own, so that the text's colour shows only where the text is.
    palette.resize(768);
    for (int i = 0; i < 256; i++) {
      palette[3 * i] = (uint8_t)i;
      palette[3 * i + 1] = (uint8_t)(i * 37 + 11);
      palette[3 * i + 2] = (uint8_t)(255 - i);
    }
  }

  uint32_t TextColour() const {
    return (uint32_t)palette[3 * kTextIndex] << 16 | (uint32_t)palette[3 * kTextIndex + 1] << 8 |
           palette[3 * kTextIndex + 2];
  }

  // Three sprites of a 64 x 48 picture and a one-letter banner at the bottom, moving one pixel a frame.
  std::string WriteShow() {
    picture.width = 64;
    picture.height = 48;
    picture.palette = palette;
    picture.pixels.clear();
    for (int i = 0; i < 64 * 48; i++) picture.pixels.push_back((uint8_t)(16 + (i * 7 + i / 64) % 64));
    showwriter::ShowSettings settings;
    settings.image = {picture.width, picture.height, 999, 'g'};
    settings.spriteCount = 3;
    settings.scrollSpeed = 1;
    settings.message = "I";
    settings.fontHeight = 40;
    settings.textPlace = 3;
    settings.fixedBackground = 1;
    settings.backgroundIndex = kBackgroundIndex;
    settings.textColorIndex = kTextIndex;
    std::string path = directory + "/show";
    showwriter::Bytes gif = testsupport::EncodeGif(picture);
    if (gif.empty() || !showwriter::WriteShow(testsupport::PlayerPath(), path, settings, gif)) return "";
    return path;
  }

  void StartPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    std::string show = WriteShow();
    ASSERT_FALSE(show.empty());
    std::vector<std::string> env = {"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES"};
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {show};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(player.Start(argv, testsupport::MergedEnvironment(env)));
  }

  // The leftmost column of the text's colour on the screen, or -1; *at is when the screenshot was taken.
  int TextLeft(double* at) {
    testsupport::Screenshot shot;
    std::string error;
    auto before = Clock::now();
    bool ok = testsupport::TakeScreenshot(x, shot, error);
    auto after = Clock::now();
    *at = std::chrono::duration<double>(before.time_since_epoch() + (after - before) / 2).count();
    if (!ok) return -1;
    int left = -1;
    for (int py = 0; py < shot.height; py++)
      for (int px = 0; px < shot.width && (left < 0 || px < left); px++)
        if (shot.At(px, py) == TextColour()) left = px;
    return left;
  }

  // Frames a second of the running show: the banner's shift over about three seconds, in the mode's
  // pixels (the screen shows them scale times as large). frameRight: the frame's right edge on the screen.
  double MeasuredRate(double scale, int frameRight) {
    double t0 = 0, t1 = 0;
    int x0 = -1;
    // The letter comes in at the right edge; the first look once it is in, well away from the left.
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!(x0 >= 0 && x0 >= frameRight - 200 * scale) && Clock::now() < deadline && player.Running())
      x0 = TextLeft(&t0);
    EXPECT_GE(x0, 0) << "no banner letter near the right edge";
    if (x0 < 0) return 0;
    player.KeepsRunning(3.0);
    int x1 = TextLeft(&t1);
    EXPECT_GE(x1, 0) << "no banner letter in the second screenshot";
    EXPECT_TRUE(player.Running()) << "the show ended by itself";
    double rate = (x0 - x1) / scale / (t1 - t0);
    RecordProperty("frames_a_second", std::to_string(rate));
    return rate;
  }

  testsupport::Picture picture;
  std::vector<uint8_t> palette;
  std::string directory;
  testsupport::XServer x;
  testsupport::ChildProcess player;
};

TEST_F(ShowOnScreen, RunsAtTheRefreshRateOnTheDefaultPath) {
  ASSERT_EQ(x.Start(), "");
  StartPlayer({"/s"});
  if (HasFatalFailure()) return;
  double rate = MeasuredRate(1.0, 640);
  EXPECT_GE(rate, 55.0);
  EXPECT_LE(rate, 65.0);
}

// SDL's software framebuffer at 1920 x 1080, where the screen backend's own pacing has let frames
// through early: never faster than the refresh. The scaling costs most of a core, so on a loaded
// machine the rate may fall below 60; only a show that stalls fails below.
TEST_F(ShowOnScreen, NeverRunsFasterThanTheRefreshOnTheSoftwarePathAt1080p) {
  ASSERT_EQ(x.Start(1920, 1080), "");
  StartPlayer({"/s"}, {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"});
  if (HasFatalFailure()) return;
  // 640 x 480 scaled by 2.25 to the screen's height, in the middle: its right edge at 1680.
  double rate = MeasuredRate(1080 / 480.0, 1680);
  EXPECT_GE(rate, 20.0);
  EXPECT_LE(rate, 65.0);
}

// The windowed variant on a larger desktop: the whole 640 x 480 frame, colour for colour, in the
// client area of a window at the screen's corner, and at the refresh rate although its copy into the
// window waits for nothing.
TEST_F(ShowOnScreen, WindowedVariantShowsTheFrameInTheClientAreaAtTheRefreshRate) {
  ASSERT_EQ(x.Start(800, 600), "");
  StartPlayer({"ws"});
  if (HasFatalFailure()) return;
  // The client area: where the background shows, below the caption (the classic metrics: a 4-pixel
  // frame and a 19-pixel caption).
  const int left = 4, top = 23;
  testsupport::Screenshot shot;
  bool shown = testsupport::WaitForScreenshot(x, 10, shot, [&](const testsupport::Screenshot& s) {
    for (const testsupport::SpriteAt& p : testsupport::FindSprites(s, picture, -1))
      if (p.x >= left && p.y >= top && p.x + 64 <= left + 640 && p.y + 48 <= top + 480) return true;
    return false;
  });
  ASSERT_TRUE(shown) << "no whole sprite, colour for colour, in the window's client area";
  uint32_t background = (uint32_t)palette[3 * kBackgroundIndex] << 16 |
                        (uint32_t)palette[3 * kBackgroundIndex + 1] << 8 | palette[3 * kBackgroundIndex + 2];
  int minX = shot.width, minY = shot.height, maxX = -1, maxY = -1;
  for (int py = 0; py < shot.height; py++)
    for (int px = 0; px < shot.width; px++)
      if (shot.At(px, py) == background) {
        minX = std::min(minX, px), minY = std::min(minY, py);
        maxX = std::max(maxX, px), maxY = std::max(maxY, py);
      }
  EXPECT_EQ(std::vector<int>({minX, minY, maxX + 1, maxY + 1}), std::vector<int>({left, top, left + 640, top + 480}))
      << "the background's extent is not the client area";
  double rate = MeasuredRate(1.0, left + 640);
  EXPECT_GE(rate, 55.0);
  EXPECT_LE(rate, 65.0);
}

}  // namespace
