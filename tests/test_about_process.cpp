// Configure mode as a process: the host player shows the About box on a virtual X screen, driven by xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/browser_recorder.h"
#include "tests/support/paths.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/x_input.h"
#include "tests/support/x_screenshot.h"
#include "tests/support/x_server.h"

namespace {

using testsupport::Screenshot;
using testsupport::WindowBox;

class AboutProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(screen.Start(), "");
    browser = testsupport::MakeRecordingBrowser("about-process-browser");
  }

  void StartPlayer(const std::vector<std::string>& arguments, const std::vector<std::string>& moreEnv = {}) {
    const char* path = getenv("PATH");
    // Under the sanitizers: the libraries behind the screen (X11, loaded and unloaded by SDL, and
    // the session bus) keep allocations to the end of the process; the player's own code is checked
    // for leaks by the in-process tests.
    std::vector<std::string> changes = {"QB_HOST_SCREEN", "WAYLAND_DISPLAY", "LSAN_OPTIONS=detect_leaks=0",
                                        "DISPLAY=" + screen.display(),
                                        "PATH=" + browser + ":" + (path ? path : "/usr/bin:/bin")};
    changes.insert(changes.end(), moreEnv.begin(), moreEnv.end());
    std::vector<std::string> env = testsupport::MergedEnvironment(changes);
    std::vector<std::string> argv = {testsupport::PlayerPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    playerOutput = browser + "/player-output.txt";
    ASSERT_TRUE(player.Start(argv, env, playerOutput));
  }

  // What the player printed, for the message of a failed expectation.
  std::string PlayerOutput() {
    std::ifstream in(playerOutput);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  bool Xdotool(const std::vector<std::string>& arguments) { return testsupport::Xdotool(screen, arguments); }

  // Polls for the dialog's window by its caption; gives its id, or "" at the deadline or when the
  // player ended. The deadline is generous: a sanitizer build on a loaded machine can take seconds to start.
  std::string WaitForDialog(double seconds = 60) {
    std::vector<std::string> found;
    testsupport::PollUntil(seconds, [&] {
      found = testsupport::FindWindows(screen, "^The QuillbrookAnimator$");
      return !found.empty() || !player.Running() || !screen.Alive();
    });
    return found.empty() ? "" : found[0];
  }

  // Why no window came: the player's output, its state and the screen's window tree.
  std::string NoWindow() {
    return PlayerOutput() + (player.Running() ? "(still running)\n" : "(ended)\n") +
           (screen.Alive() ? testsupport::WindowTree(screen) : "the X server has ended: " + screen.Log());
  }

  // The player's exit code once it has ended; -1 when it still runs at the deadline.
  int ExitCode(double seconds = 30) { return player.WaitForExit(seconds) ? player.ExitCode() : -1; }

  WindowBox Geometry(const std::string& window) {
    WindowBox box;
    testsupport::WindowGeometry(screen, window, box);
    return box;
  }

  testsupport::XServer screen;
  testsupport::ChildProcess player;
  std::string browser;
  std::string playerOutput;
};

class ConfigureMode : public AboutProcess, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ConfigureMode, ShowsTheAboutBoxAtTheTopLeftAndEndsWithZeroOnOk) {
  StartPlayer(GetParam());
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << NoWindow();
  WindowBox g = Geometry(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  EXPECT_EQ(ExitCode(), 0) << PlayerOutput();
  EXPECT_TRUE(testsupport::RecordedBrowserCalls(browser).empty());
}

INSTANTIATE_TEST_SUITE_P(Switches, ConfigureMode,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/c"},
                                           std::vector<std::string>{"/c:123"}, std::vector<std::string>{"/P"}));

// Escape, Alt+F4 and the caption's close button end the box as OK does.
class CancelInput : public AboutProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelInput, EndsTheBoxWithZero) {
  StartPlayer({"/c"});
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << NoWindow();
  WindowBox g = Geometry(window);
  ASSERT_GT(g.width, 40);
  std::string input = GetParam();
  if (input == "close button")  // at the caption's right end
    Xdotool({"mousemove", "--window", window, std::to_string(g.width - 13), "12", "click", "1"});
  else
    Xdotool({"key", input});
  EXPECT_EQ(ExitCode(), 0) << input << " did not end it: " << PlayerOutput();
  EXPECT_TRUE(testsupport::RecordedBrowserCalls(browser).empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, CancelInput, ::testing::Values("Escape", "alt+F4", "close button"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; c++)
                             if (isalnum((unsigned char)*c)) name += *c;
                           return name;
                         });

TEST_F(AboutProcess, VisitSiteOpensThePageAndLeavesEnterToOk) {
  StartPlayer({"/c"});
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << NoWindow();
  // Tab moves the focus to Visit Site and Space presses it.
  Xdotool({"key", "Tab", "space"});
  auto calls = testsupport::WaitForBrowserCalls(browser, 1);
  ASSERT_EQ(calls.size(), 1u) << PlayerOutput();
  EXPECT_EQ(calls[0], std::vector<std::string>{QB_SITE_PAGE});
  EXPECT_TRUE(player.Running()) << "Visit Site must leave the dialog open";
  // The focus is back on OK: Enter ends the box instead of opening the page again.
  Xdotool({"key", "Return"});
  EXPECT_EQ(ExitCode(), 0) << PlayerOutput();
  EXPECT_EQ(testsupport::RecordedBrowserCalls(browser).size(), 1u);
}

// With the fonts installed, and with none at all (the boxes then draw in the built-in fixed font,
// whose cell is the base units of the dialog font).
class DrawnAbout : public AboutProcess, public ::testing::WithParamInterface<bool> {};

TEST_P(DrawnAbout, ButtonsAndTextAreDrawnWhereTheTemplatePutsThem) {
  std::vector<std::string> fonts;
  if (!GetParam()) {
    std::string conf = testsupport::ScratchDirectory("about-no-fonts") + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    fonts.push_back("FONTCONFIG_FILE=" + conf);
  }
  StartPlayer({"/c"}, fonts);
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << NoWindow();
  WindowBox g = Geometry(window);
  // The frame is 3 pixels, the caption 19 with its line; the client area is 188 x 106 dialog units,
  // so 47 times the horizontal base unit wide.
  const int frame = 3, clientTop = 22;
  int bx = (g.width - 2 * frame) / 47;
  ASSERT_EQ((g.width - 2 * frame) % 47, 0) << "width " << g.width;
  int clientHeight = g.height - clientTop - frame;
  int by = (clientHeight * 8 + 53) / 106;
  ASSERT_EQ((106 * by * 2 + 8) / 16, clientHeight);
  auto dlu = [](int v, int base, int per) { return (v * base * 2 + per) / (2 * per); };
  int buttonTop = clientTop + dlu(78, by, 8), buttonMiddle = buttonTop + dlu(14, by, 8) / 2;
  int okLeft = frame + dlu(36, bx, 4), visitLeft = frame + dlu(105, bx, 4);

  // Poll until the window has been drawn (its caption bar is there).
  Screenshot shot;
  ASSERT_TRUE(testsupport::WaitForScreenshot(screen, 30, shot, [](const Screenshot& s) {
    return s.At(3, 12) == 0x000080;
  })) << "the caption bar was never drawn";
  auto at = [&](int x, int y) { return shot.At(x, y); };
  EXPECT_EQ(at(3, 12), 0x000080u) << "caption bar";
  EXPECT_EQ(at(okLeft, buttonMiddle), 0x000000u) << "OK, the default button, has a black outer frame";
  EXPECT_EQ(at(okLeft - 1, buttonMiddle), 0xC0C0C0u) << "dialog face left of OK";
  EXPECT_EQ(at(visitLeft, buttonMiddle), 0xFFFFFFu) << "Visit Site's raised left edge";
  EXPECT_EQ(at(visitLeft - 1, buttonMiddle), 0xC0C0C0u) << "dialog face left of Visit Site";

  // The text's seven lines, one font height each, from the static control's top: the odd ones
  // hold text centred in the control, the even ones are empty.
  int textLeft = frame + dlu(13, bx, 4), textRight = textLeft + dlu(167, bx, 4);
  int textTop = clientTop + dlu(7, by, 8);
  for (int line = 0; line < 7; line++) {
    SCOPED_TRACE("line " + std::to_string(line + 1));
    int left = textRight, right = textLeft - 1;
    for (int y = textTop + line * by; y < textTop + (line + 1) * by; y++)
      for (int x = textLeft; x < textRight; x++)
        if (at(x, y) == 0x000000u) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    if (line % 2 == 1) {
      EXPECT_GT(left, right) << "an empty line has ink";
      continue;
    }
    ASSERT_LE(left, right) << "no text on this line";
    int gapLeft = left - textLeft, gapRight = textRight - 1 - right;
    // Glyphs' side bearings and the halving leave a pixel or two either way.
    EXPECT_LE(std::abs(gapLeft - gapRight), 3) << "not centred: " << gapLeft << " left, " << gapRight << " right";
  }
  // The caption's text in white on the bar, and each button's label in black on its face.
  auto ink = [&](int left, int top, int right, int bottom, uint32_t colour) {
    int count = 0;
    for (int y = top; y < bottom; y++)
      for (int x = left; x < right; x++) count += at(x, y) == colour;
    return count;
  };
  EXPECT_GT(ink(frame + 2, frame + 2, g.width / 2, frame + 17, 0xFFFFFF), 20) << "no caption text";
  for (int left : {okLeft, visitLeft})
    EXPECT_GT(ink(left + 4, buttonTop + 4, left + dlu(50, bx, 4) - 4, buttonTop + dlu(14, by, 8) - 4, 0x000000), 10)
        << "no label on the button at " << left;
  Xdotool({"key", "Return"});
  EXPECT_EQ(ExitCode(), 0) << PlayerOutput();
}

INSTANTIATE_TEST_SUITE_P(Fonts, DrawnAbout, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Installed" : "NoneAtAll";
                         });

}  // namespace

namespace {

class DrawnMessageBox : public AboutProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(DrawnMessageBox, IsDrawnMidScreenAndClosedByTheKey) {
  // The bare player carries no show: its run mode says "corrupt header" and ends.
  StartPlayer({"/s"});
  // A caption bar crossing the middle column above the screen's centre.
  auto drawn = [&](const Screenshot& shot) {
    for (int y = 100; y < 240; y++)
      if (shot.At(320, y) == 0x000080) return true;
    return false;
  };
  Screenshot shot;
  ASSERT_TRUE(testsupport::WaitForScreenshot(screen, 60, shot,
                                             [&](const Screenshot& s) { return drawn(s) || !player.Running(); }) &&
              drawn(shot))
      << "no message box appeared: " << NoWindow();
  Xdotool({"key", GetParam()});
  EXPECT_EQ(ExitCode(), 0) << PlayerOutput();
  EXPECT_EQ(PlayerOutput(), "message box: caption \"\" text \"corrupt header\"\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, DrawnMessageBox, ::testing::Values("Return", "Escape", "space"));

}  // namespace
