// The Linux player's full-screen show under a window manager (openbox) on wide screens: what the
// screen shows between the start and the show's first frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/show_picture.h"
#include "tests/support/x_desktop.h"
#include "tests/support/x_input.h"
#include "tests/support/x_server.h"
#include "tools/show_writer.h"

namespace {

const char kWindowManager[] = "/usr/bin/openbox";
constexpr uint32_t kDesktop = 0x336699;  // the desktop's colour, in no show of these tests
constexpr int kBackgroundIndex = 200;

struct WideScreen {
  int width, height;
};
void PrintTo(const WideScreen& s, std::ostream* out) { *out << s.width << "x" << s.height; }

class WindowManagerProcess : public ::testing::TestWithParam<WideScreen> {};

// Until the show's first frame the screen shows either the desktop alone or the saver's window over
// all of it (black, or the frames the system draws before the show's own): never the window at
// another size over part of the desktop, never a window not yet drawn (white, in no palette here).
TEST_P(WindowManagerProcess, TheFirstFrameOnTheScreenIsTheShows) {
  if (access(kWindowManager, X_OK) != 0) GTEST_SKIP() << "openbox is needed (scripts/setup.sh installs it)";
  const WideScreen size = GetParam();
  testsupport::XServer x;
  ASSERT_EQ(x.Start(size.width, size.height), "");
  testsupport::Desktop screen;
  ASSERT_TRUE(screen.Open(x));
  screen.Paint(kDesktop);
  std::string directory = testsupport::ScratchDirectory("window-manager");
  testsupport::ChildProcess manager;
  ASSERT_TRUE(manager.Start({kWindowManager}, testsupport::MergedEnvironment({"DISPLAY=" + x.display()}),
                            directory + "/openbox.txt"));
  ASSERT_TRUE(testsupport::PollUntil(30, [&] { return screen.Managed() && screen.MapsNewWindows(0.5); }))
      << "openbox did not take the screen";
  // The probe's frame gone: from here on the screen is the desktop alone until the player's window comes.
  ASSERT_TRUE(testsupport::PollUntil(30, [&] {
    std::vector<uint32_t> grid = screen.Look(8);
    return !grid.empty() && std::all_of(grid.begin(), grid.end(), [](uint32_t c) { return c == kDesktop; });
  })) << "the desktop is not alone on the screen";

  std::vector<uint8_t> palette = testsupport::DistinctPalette();
  testsupport::Picture picture = testsupport::ShowPicture(64, 48, palette, 20, 90);
  showwriter::ShowSettings settings;
  settings.image = {picture.width, picture.height, 20, 'g'};
  settings.fixedBackground = 1;
  settings.backgroundIndex = kBackgroundIndex;
  std::string show = directory + "/show";
  ASSERT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), show, settings, testsupport::EncodeGif(picture)));
  const uint32_t background = testsupport::Colour(palette, kBackgroundIndex);

  testsupport::ChildProcess player;
  std::string output = directory + "/player.txt";
  ASSERT_TRUE(player.Start({show, "/s"},
                           testsupport::MergedEnvironment({"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES",
                                                           "WAYLAND_DISPLAY", "LSAN_OPTIONS=detect_leaks=0"}),
                           output));
  bool firstFrame = false;
  int looks = 0;
  testsupport::Deadline deadline(60);
  while (!firstFrame && !deadline.Passed() && player.Running()) {
    std::vector<uint32_t> grid = screen.Look(8);
    if (grid.empty()) continue;
    looks++;
    size_t shown = 0, desktop = 0, white = 0;
    for (uint32_t c : grid) {
      shown += c == background;
      desktop += c == kDesktop;
      white += c == 0xFFFFFF;
    }
    if (shown > 0) {
      firstFrame = true;
      break;
    }
    if (white == 0 && (desktop == 0 || desktop == grid.size())) continue;
    char what[160];
    snprintf(what, sizeof what, "before the first frame: %zu of %zu looked-at pixels desktop, %zu white", desktop,
             grid.size(), white);
    ADD_FAILURE() << what;
    break;
  }
  EXPECT_TRUE(firstFrame) << "the show never came (" << looks << " looks)";
  ASSERT_TRUE(testsupport::Xdotool(x, {"key", "a"}));
  ASSERT_TRUE(player.WaitForExit(30)) << "a key did not end the show";
  EXPECT_EQ(player.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowManagerProcess, ::testing::Values(WideScreen{1280, 720}, WideScreen{1920, 1080}),
                         [](const ::testing::TestParamInfo<WideScreen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
