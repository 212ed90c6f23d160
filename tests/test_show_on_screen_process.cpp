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
#include "tests/support/under_asan.h"
#include "tests/support/x_window.h"
#include "tools/show_writer.h"

namespace {

#ifdef QB_TEST_UNDER_ASAN
constexpr double kSlowestRate = 20.0;
#else
constexpr double kSlowestRate = 55.0;
#endif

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

  uint32_t Background() const { return testsupport::Colour(palette, kBackgroundIndex); }
  uint32_t TextColour() const { return testsupport::Colour(palette, kTextIndex); }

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

  // When a screenshot was taken: some time between the start and the end of the xwd call.
  struct Moment {
    double earliest = 0, latest = 0;
  };

  // The leftmost column of the text's colour on the screen, or -1.
  int TextLeft(Moment* at) {
    testsupport::Screenshot shot;
    std::string error;
    auto seconds = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };
    at->earliest = seconds();
    bool ok = testsupport::TakeScreenshot(x, shot, error);
    at->latest = seconds();
    if (!ok) return -1;
    int left = -1;
    for (int py = 0; py < shot.height; py++)
      for (int px = 0; px < shot.width && (left < 0 || px < left); px++)
        if (shot.At(px, py) == TextColour()) left = px;
    return left;
  }

  // The running show's frames a second, from the banner's shift over about three seconds in the
  // mode's pixels (the screen shows them scale times as large; frameRight: the frame's right edge on
  // the screen). As the screenshots' moments are known only within their xwd calls, the rate is known
  // within bounds, which a loaded machine widens.
  struct Rate {
    double lowest = 0, highest = 0;
  };
  Rate MeasuredRate(double scale, int frameRight) {
    Moment t0, t1;
    int x0 = -1;
    // The letter comes in at the right edge; the first look once it is in, well away from the left.
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!(x0 >= 0 && x0 >= frameRight - 200 * scale) && Clock::now() < deadline && player.Running())
      x0 = TextLeft(&t0);
    EXPECT_GE(x0, 0) << "no banner letter near the right edge";
    if (x0 < 0) return {};
    player.KeepsRunning(3.0);
    int x1 = TextLeft(&t1);
    EXPECT_GE(x1, 0) << "no banner letter in the second screenshot";
    EXPECT_TRUE(player.Running()) << "the show ended by itself";
    double frames = (x0 - x1) / scale;
    Rate rate = {frames / (t1.latest - t0.earliest), frames / (t1.earliest - t0.latest)};
    RecordProperty("frames_a_second", std::to_string(rate.lowest) + " to " + std::to_string(rate.highest));
    return rate;
  }

  // 55 to 65 frames a second as far as the measurement can tell. The sanitizers' build, there to find
  // memory faults, runs the player several times slower: there only a stalled show fails from below.
  static void ExpectAboutSixty(const Rate& rate) {
    EXPECT_GE(rate.highest, kSlowestRate) << "at most " << rate.highest << " frames a second";
    EXPECT_LE(rate.lowest, 65.0) << "at least " << rate.lowest << " frames a second";
  }

  testsupport::Picture picture;
  std::vector<uint8_t> palette;
  std::string directory;
  testsupport::XServer x;
  testsupport::ChildProcess player;
};

// SDL's software framebuffer, which costs little, so that a loaded machine still gives the show the
// time for 60 frames a second (the default renderer is OpenGL on a software rasteriser here).
const std::vector<std::string> kLightPath = {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"};

TEST_F(ShowOnScreen, RunsAtTheRefreshRate) {
  ASSERT_EQ(x.Start(), "");
  StartPlayer({"/s"}, kLightPath);
  if (HasFatalFailure()) return;
  ExpectAboutSixty(MeasuredRate(1.0, 640));
}

// SDL's software framebuffer at 1920 x 1080, where the screen backend's own pacing has let frames
// through early: never faster than the refresh. The scaling costs most of a core, so on a loaded
// machine the rate may fall below 60; only a show that stalls fails below.
TEST_F(ShowOnScreen, NeverRunsFasterThanTheRefreshOnTheSoftwarePathAt1080p) {
  ASSERT_EQ(x.Start(1920, 1080), "");
  StartPlayer({"/s"}, kLightPath);
  if (HasFatalFailure()) return;
  // 640 x 480 scaled by 2.25 to the screen's height, in the middle: its right edge at 1680.
  Rate rate = MeasuredRate(1080 / 480.0, 1680);
  EXPECT_GE(rate.highest, 20.0) << "at most " << rate.highest << " frames a second";
  EXPECT_LE(rate.lowest, 65.0) << "at least " << rate.lowest << " frames a second";
}

// The windowed variant on a larger desktop: the whole 640 x 480 frame, colour for colour, in the
// client area of a window at the screen's corner, and at the refresh rate although its copy into the
// window waits for nothing; through SDL's renderer (light path) and through the window's framebuffer,
// the default where GL would be a software rasteriser.
TEST_F(ShowOnScreen, WindowedVariantShowsTheFrameInTheClientAreaAtTheRefreshRate) {
  const std::vector<std::string> paths[] = {kLightPath, {}};
  for (const std::vector<std::string>& path : paths) {
    SCOPED_TRACE(path.empty() ? "the window's framebuffer" : "SDL's renderer");
    ASSERT_EQ(x.Start(800, 600), "");
    StartPlayer({"ws"}, path);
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
    int minX = shot.width, minY = shot.height, maxX = -1, maxY = -1;
    for (int py = 0; py < shot.height; py++)
      for (int px = 0; px < shot.width; px++)
        if (shot.At(px, py) == Background()) {
          minX = std::min(minX, px), minY = std::min(minY, py);
          maxX = std::max(maxX, px), maxY = std::max(maxY, py);
        }
    EXPECT_EQ(std::vector<int>({minX, minY, maxX + 1, maxY + 1}), std::vector<int>({left, top, left + 640, top + 480}))
        << "the background's extent is not the client area";
    ExpectAboutSixty(MeasuredRate(1.0, left + 640));
    player.Stop();
    x.Stop();
  }
}

// Full screen at 1920 x 1080 through the window's framebuffer, where the bars beside the picture are drawn once and
// only the picture is sent after the first frame: a window that covered a bar and went leaves the bar black again, not
// with the window's pixels.
TEST_F(ShowOnScreen, TheBarsAreBlackAgainAfterAWindowAboveThemHasGone) {
  ASSERT_EQ(x.Start(1920, 1080), "");
  StartPlayer({"/s"});
  if (HasFatalFailure()) return;
  // The picture spans 240 to 1680; the left bar is 0 to 240.
  testsupport::Screenshot shot;
  auto barAndPicture = [&](const testsupport::Screenshot& s) {
    return s.At(100, 300) == 0 && s.At(100, 900) == 0 && s.At(700, 20) == Background();
  };
  ASSERT_TRUE(testsupport::WaitForScreenshot(x, 15, shot, barAndPicture)) << "no black bar beside the picture";
  testsupport::TestWindow cover;
  ASSERT_TRUE(cover.Open(x, 0, 0, 400, 1080));
  ASSERT_TRUE(testsupport::WaitForScreenshot(x, 10, shot, [](const testsupport::Screenshot& s) {
    return s.At(100, 300) == 0xFFFFFFu;
  })) << "the covering window did not show";
  cover.Close();
  EXPECT_TRUE(testsupport::WaitForScreenshot(x, 10, shot, barAndPicture))
      << "the bar shows 0x" << std::hex << shot.At(100, 300) << " after the window above it went";
  EXPECT_TRUE(player.Running());
}

}  // namespace
