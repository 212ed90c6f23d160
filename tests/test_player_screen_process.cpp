// The Linux player's full-screen show as a process on a virtual X screen: what ends it, its
// colours, and the pointer in the bars of a screen that is not 4:3.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/show_picture.h"
#include "tests/support/x_input.h"
#include "tests/support/x_screenshot.h"
#include "tests/support/x_server.h"
#include "tools/show_writer.h"

namespace {

using testsupport::Screenshot;

constexpr int kKeyIndex = 20;
constexpr int kMarkerIndex = 90;
constexpr int kBackgroundIndex = 200;
constexpr int kTextIndex = 250;  // the message's colour: in no pixel of the picture
const char kSaverTitle[] = "^QuillbrookAnimator$";

class PlayerScreenProcess : public ::testing::Test {
 protected:
  // An X screen of the size, the pointer at (pointerX, pointerY), and the show in full screen on it,
  // until its background covers most of the screen: the first frame is drawn.
  void StartShow(int width = 640, int height = 480, int pointerX = 0, int pointerY = 0,
                 const std::vector<std::string>& environment = {}) {
    ASSERT_EQ(screen.Start(width, height), "");
    std::string directory = testsupport::ScratchDirectory("player-screen");
    showwriter::ShowSettings settings;
    settings.image = {picture.width, picture.height, kKeyIndex, 'g'};
    settings.spriteCount = 2;
    settings.collisionOn = 1;
    settings.scrollSpeed = 2;
    settings.fixedBackground = 1;
    settings.backgroundIndex = kBackgroundIndex;
    settings.textColorIndex = kTextIndex;
    std::string show = directory + "/show";
    ASSERT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), show, settings, testsupport::EncodeGif(picture)));
    ASSERT_TRUE(testsupport::Xdotool(screen, {"mousemove", std::to_string(pointerX), std::to_string(pointerY)}));
    output = directory + "/player-output.txt";
    // LSAN_OPTIONS: under the sanitizers, X11 and the libraries SDL loads keep allocations to the
    // end of the process; the player's own code is checked for leaks by the in-process tests.
    std::vector<std::string> changes = {"DISPLAY=" + screen.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES",
                                        "WAYLAND_DISPLAY", "LSAN_OPTIONS=detect_leaks=0"};
    changes.insert(changes.end(), environment.begin(), environment.end());
    ASSERT_TRUE(player.Start({show, "/s"}, testsupport::MergedEnvironment(changes), output));
    ASSERT_TRUE(testsupport::WaitForWindow(screen, kSaverTitle, 60)) << "no saver window: " << Output();
    ASSERT_TRUE(testsupport::WaitForScreenshot(
        screen, 30, shot,
        [&](const Screenshot& s) { return s.Share(Background()) > 0.5 * (640.0 * 480) / (width * height); }))
        << "the show's background (" << std::hex << Background() << ") never covered the screen; at (" << width / 2
        << ", 10) it shows " << (shot.pixels.empty() ? 0 : shot.At(width / 2, 10)) << std::dec << ": " << Output();
  }

  uint32_t Background() const { return testsupport::Colour(picture.palette, kBackgroundIndex); }

  std::string Output() {
    std::ifstream in(output);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  bool Perform(const std::vector<std::string>& action) { return testsupport::Xdotool(screen, action); }

  // Ends the show with a key and expects exit code 0.
  void EndWithAKey(const std::string& after) {
    ASSERT_TRUE(Perform({"key", "a"}));
    ASSERT_TRUE(player.WaitForExit(10)) << "a key after " << after << " did not end the show";
    EXPECT_EQ(player.ExitCode(), 0) << Output();
  }

  testsupport::Picture picture =
      testsupport::ShowPicture(64, 48, testsupport::DistinctPalette(), kKeyIndex, kMarkerIndex);
  testsupport::XServer screen;
  testsupport::ChildProcess player;
  Screenshot shot;
  std::string output;
};

struct InputCase {
  const char* name;
  std::vector<std::string> action;  // one xdotool call
  bool ends;
};
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class PlayerInputProcess : public PlayerScreenProcess, public ::testing::WithParamInterface<InputCase> {};

// A key and the left button end the show at once; the middle and right buttons do nothing.
TEST_P(PlayerInputProcess, EndsTheShowOrLeavesItRunning) {
  StartShow();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Perform(GetParam().action));
  if (GetParam().ends) {
    ASSERT_TRUE(player.WaitForExit(10)) << GetParam().name << " did not end the show";
    EXPECT_EQ(player.ExitCode(), 0) << Output();
    return;
  }
  EXPECT_TRUE(player.KeepsRunning(1.0)) << GetParam().name << " ended the show";
  EndWithAKey(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Input, PlayerInputProcess,
                         ::testing::Values(InputCase{"KeyA", {"key", "a"}, true},
                                           InputCase{"LeftClick", {"click", "1"}, true},
                                           InputCase{"MiddleClick", {"click", "2"}, false},
                                           InputCase{"RightClick", {"click", "3"}, false}),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// The screen shows the show's palette colours exactly: the background, and whole copies of the picture.
TEST_F(PlayerScreenProcess, ShowsThePalettesColours) {
  StartShow();
  if (HasFatalFailure()) return;
  std::vector<testsupport::SpriteAt> sprites;
  testsupport::WaitForScreenshot(screen, 10, shot, [&](const Screenshot& s) {
    sprites = testsupport::FindSprites(s, picture, kKeyIndex);
    return !sprites.empty();
  });
  EXPECT_GT(shot.Share(Background()), 0.5);
  EXPECT_FALSE(sprites.empty()) << "no whole copy of the picture in its palette's colours; at the centre: " << std::hex
                                << shot.At(320, 240);
  EndWithAKey("the screenshots");
}

// On an 800 x 480 screen the 640 x 480 mode stands between two bars 80 pixels wide. The pointer
// in a bar stays on the mode's nearest column: a long move through the bar is no move at all, and
// an 11-pixel step into the picture still ends the show.
TEST_F(PlayerScreenProcess, InTheBarsOfAWideScreenThePointerStaysOnTheModesPixels) {
  StartShow(800, 480, 80, 0);
  if (HasFatalFailure()) return;
  EXPECT_EQ(shot.At(40, 240), 0x000000u) << "the left bar";
  EXPECT_EQ(shot.At(760, 240), 0x000000u) << "the right bar";
  EXPECT_GT(shot.Share(Background()), 0.5 * 0.8) << "the mode between the bars";

  ASSERT_TRUE(Perform({"mousemove", "20", "0"}));
  ASSERT_TRUE(Perform({"mousemove", "5", "5"}));
  EXPECT_TRUE(player.KeepsRunning(1.0)) << "a move inside the left bar ended the show";
  ASSERT_TRUE(Perform({"mousemove", "91", "5"}));
  ASSERT_TRUE(player.WaitForExit(10)) << "an 11-pixel step from the bar into the mode did not end the show";
  EXPECT_EQ(player.ExitCode(), 0) << Output();
}

// With no font installed at all the message still scrolls along the bottom, in the built-in fixed
// font enlarged towards the show's 50-row height, and one line on stderr says so.
TEST_F(PlayerScreenProcess, WithoutAnyFontTheMessageIsDrawnInTheBuiltInFont) {
  std::string conf = testsupport::ScratchDirectory("no-fonts") + "/fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  StartShow(640, 480, 0, 0, {"FONTCONFIG_FILE=" + conf});
  if (HasFatalFailure()) return;
  std::pair<int, int> rows(-1, -1);
  EXPECT_TRUE(testsupport::WaitForScreenshot(screen, 30, shot,
                                             [&](const Screenshot& s) {
                                               rows = testsupport::RowsWith(
                                                   s, testsupport::Colour(picture.palette, kTextIndex));
                                               return rows.first >= 0;
                                             }))
      << "the message never showed: " << Output();
  EXPECT_GE(rows.first, 480 - 50) << "the message is not in the bottom strip";
  EXPECT_GT(rows.second - rows.first, 13) << "the letters are not enlarged to the show's height";
  std::string out = Output();
  size_t first = out.find("built-in fixed font");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("built-in fixed font", first + 1), std::string::npos) << "said more than once: " << out;
  EndWithAKey("the message");
}

}  // namespace
