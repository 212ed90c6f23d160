// The host player as XScreenSaver's display mode, and in a settings preview window, on a virtual X screen.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/saver_window.h"
#include "display/display.h"
#include "platform/host/testing.h"
#include "scene/scene.h"
#include "show/show_block.h"
#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/system_state.h"
#include "tests/support/x_input.h"
#include "tests/support/x_screenshot.h"
#include "tests/support/x_server.h"
#include "tests/support/x_window.h"
#include "tools/show_writer.h"

namespace {

// How long a show may take to end after the framework's SIGTERM before a test calls it stuck.
constexpr double kEndSeconds = 10;

using testsupport::Screenshot;

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// The show of these tests: one copy of a picture, which is then looked for on the screen.
struct TestShow {
  std::string path;
  testsupport::Picture picture;
  uint32_t colours[256] = {};  // the screen's colour of each palette index, as the player shows them
};

bool MakeShow(const std::string& directory, TestShow& show) {
  show.picture = testsupport::MakePicture(64, 48, 8, false);
  showwriter::ShowSettings settings;
  settings.image = {show.picture.width, show.picture.height, 999, 'g'};
  settings.spriteCount = 1;
  settings.message = "Q";
  settings.textPlace = 1;
  show.path = directory + "/holiday-show";
  if (!showwriter::WriteShow(testsupport::PlayerPath(), show.path, settings, testsupport::EncodeGif(show.picture)))
    return false;
  chmod(show.path.c_str(), 0755);
  // The colours the screen gets: the palette after the display's set-up, from one frame drawn in-process.
  testsupport::ResetSystemState();
  if (show.path.size() >= sizeof g_dataPath) return false;
  strcpy(g_dataPath, show.path.c_str());
  bool ok = ReadShowHeader() && CreateSaverWindow(NULL, TRUE) &&
            InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen) == 0 && SetupScene();
  if (ok) {
    RenderFrame();
    const PALETTEENTRY* p = host::testing::LastFrame().palette;
    for (int i = 0; i < 256; i++)
      show.colours[i] = (uint32_t)p[i].peRed << 16 | (uint32_t)p[i].peGreen << 8 | p[i].peBlue;
    ReleaseScene();
  }
  g_dataPath[0] = 0;
  testsupport::ResetSystemState();
  return ok;
}

// The picture scaled as the screen scales the 640 x 480 frame into width x height (nearest pixel), found
// anywhere inside the screenshot's box; colour for colour.
bool FindsPicture(const Screenshot& shot, const TestShow& show, int boxX, int boxY, int boxWidth, int boxHeight) {
  const testsupport::Picture& pic = show.picture;
  int scale = boxWidth / 640;  // the whole-number scales a test screen uses: 1 and 2
  int w = pic.width * scale, h = pic.height * scale;
  auto expected = [&](int x, int y) { return show.colours[pic.pixels[(size_t)(y / scale) * pic.width + x / scale]]; };
  for (int y = boxY; y + h <= boxY + boxHeight; y++)
    for (int x = boxX; x + w <= boxX + boxWidth; x++) {
      if (shot.At(x, y) != expected(0, 0) || shot.At(x + w - 1, y + h - 1) != expected(w - 1, h - 1)) continue;
      bool all = true;
      for (int v = 0; v < h && all; v++)
        for (int u = 0; u < w && all; u++) all = shot.At(x + u, y + v) == expected(u, v);
      if (all) return true;
    }
  return false;
}

// The ids of the running processes that run the program at path.
std::vector<pid_t> ProcessesOf(const std::string& path) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    if (first == path) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// XScreenSaver refuses to run as root: then its programs run as nobody, who must reach the show.
std::vector<std::string> AsSaverUser(const std::vector<std::string>& command) {
  if (getuid() != 0) return command;
  std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  all.insert(all.end(), command.begin(), command.end());
  return all;
}

struct ScreenSize {
  const char* name;
  int width, height;
};

class XScreenSaverProcessTest : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(XScreenSaverProcessTest, ActivatedItShowsTheShowAndDeactivatedItEnds) {
  if (!Installed("/usr/bin/xscreensaver") || !Installed("/usr/bin/xscreensaver-command") ||
      (getuid() == 0 && !Installed("/usr/bin/setpriv")))
    GTEST_SKIP() << "XScreenSaver is needed (scripts/setup.sh installs it)";
  // Outside the build tree, which the saver's user may not reach.
  std::string home = testsupport::SharedDirectory("xscreensaver");
  ASSERT_FALSE(home.empty());
  TestShow show;
  ASSERT_TRUE(MakeShow(home, show));
  if (getuid() == 0)
    ASSERT_EQ(testsupport::RunProcess(AsSaverUser({"/usr/bin/test", "-x", show.path})).exitCode, 0)
        << "nobody cannot reach " << show.path;

  // The settings file as the install command writes it, with short fades: while it fades the screen back,
  // XScreenSaver waits for the show's end and says how it ended.
  std::string config = home + "/.xscreensaver";
  std::ofstream(config) << "fade:\t\tTrue\nunfade:\t\tTrue\nfadeSeconds:\t0:00:01\n";
  auto install = testsupport::RunProcess(
      {std::string(QB_BINARY_DIR) + "/quillbrook-show", "install", show.path, "--settings-dir=" + home},
      {"HOME=" + home, "XDG_DATA_HOME"}, 20);
  ASSERT_EQ(install.exitCode, 0) << install.err;
  if (getuid() == 0) {
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(config.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }

  testsupport::XServer x;
  ASSERT_EQ(x.Start(GetParam().width, GetParam().height), "");
  std::vector<std::string> env = testsupport::MergedEnvironment(
      {"HOME=" + home, "DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES", "XSCREENSAVER_WINDOW"});
  std::string log = home + "/xscreensaver.log";
  testsupport::ChildProcess daemon;
  ASSERT_TRUE(daemon.Start(AsSaverUser({"/usr/bin/xscreensaver", "--no-splash", "--verbose"}), env, log));
  auto command = [&](const std::string& what) {
    return testsupport::RunProcess(AsSaverUser({"/usr/bin/xscreensaver-command", what}),
                                   {"HOME=" + home, "DISPLAY=" + x.display()}, 10);
  };
  // The daemon answers once it has started.
  ASSERT_TRUE(testsupport::PollUntil(30, [&] { return command("--time").exitCode == 0; })) << Read(log);
  ASSERT_EQ(command("--activate").exitCode, 0) << Read(log);

  ASSERT_TRUE(testsupport::PollUntil(30, [&] { return !ProcessesOf(show.path).empty(); }))
      << "XScreenSaver did not start the show\n"
      << Read(log);
  Screenshot shot;
  EXPECT_TRUE(testsupport::WaitForScreenshot(x, 30, shot, [&](const Screenshot& s) {
    return FindsPicture(s, show, 0, 0, s.width, s.height);
  })) << "the show's picture is not on the screen";
  EXPECT_TRUE(testsupport::FindWindows(x, "^QuillbrookAnimator$").empty()) << "the show opened a window of its own";

  ASSERT_EQ(command("--deactivate").exitCode, 0) << Read(log);
  // Gone well within a second on an idle machine; the deadline only catches a show that outlives the
  // framework's SIGTERM, so a loaded machine does not fail it.
  EXPECT_TRUE(testsupport::PollUntil(kEndSeconds, [&] { return ProcessesOf(show.path).empty(); }))
      << "the show still runs " << kEndSeconds << " seconds after the deactivation";
  // The daemon says how its child ended: "child pid N (...) exited ... with status 0".
  std::string ended;
  ASSERT_TRUE(testsupport::PollUntil(10, [&] {
    std::string text = Read(log);
    size_t at = text.find("child pid");
    if (at != std::string::npos) ended = text.substr(at, text.find('\n', at) - at);
    return !ended.empty();
  })) << Read(log);
  EXPECT_NE(ended.find("with status 0"), std::string::npos) << ended;

  daemon.Stop();
  EXPECT_TRUE(ProcessesOf(show.path).empty());
  EXPECT_EQ(testsupport::RunProcess(
                {std::string(QB_BINARY_DIR) + "/quillbrook-show", "uninstall", show.path, "--settings-dir=" + home},
                {"HOME=" + home, "XDG_DATA_HOME"}, 20)
                .exitCode,
            0);
}

// At the show's own size the picture is found colour for colour; at twice its size, scaled.
INSTANTIATE_TEST_SUITE_P(Table, XScreenSaverProcessTest,
                         ::testing::Values(ScreenSize{"Screen640x480", 640, 480},
                                           ScreenSize{"Screen1280x960", 1280, 960}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return std::string(info.param.name); });

struct PreviewWindow {
  const char* name;
  int width, height;
  int contentX, contentY, contentWidth, contentHeight;  // the frame's part of the window, the rest black bars
};

// A show, an X screen and a window of the test's own at (left, top) for the player to draw into.
class PreviewFixture {
 protected:
  // arguments: "ID" stands for the window's id. variable: the id in $XSCREENSAVER_WINDOW too.
  void StartPreview(int left, int top, int width, int height, const std::vector<std::string>& arguments,
                    bool variable) {
    dir = testsupport::ScratchDirectory("preview");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(MakeShow(dir, show));
    ASSERT_EQ(x.Start(), "");
    ASSERT_TRUE(window.Open(x, left, top, width, height));
    std::vector<std::string> argv = {show.path};
    for (const std::string& a : arguments) argv.push_back(a == "ID" ? window.IdText() : a);
    ASSERT_TRUE(player.Start(argv, testsupport::MergedEnvironment(
                                       {"DISPLAY=" + x.display(),
                                        variable ? "XSCREENSAVER_WINDOW=" + window.IdText() : "XSCREENSAVER_WINDOW",
                                        "QB_HOST_SCREEN", "QB_HOST_FRAMES"})));
  }
  std::string dir;
  TestShow show;
  testsupport::XServer x;
  testsupport::TestWindow window;
  testsupport::ChildProcess player;
};

class PreviewProcessTest : public PreviewFixture, public ::testing::TestWithParam<PreviewWindow> {};

// The settings' preview: the player draws into a small window of someone else's, letterboxed, and ends on
// SIGTERM with exit code 0, leaving the window as it was.
TEST_P(PreviewProcessTest, DrawsTheFittedShowIntoTheWindowAndEndsOnSigterm) {
  const PreviewWindow& w = GetParam();
  const int left = 40, top = 30;
  // As XScreenSaver's settings start it: the preview's window named twice.
  StartPreview(left, top, w.width, w.height, {"--root", "--window-id", "ID"}, true);
  if (HasFatalFailure()) return;
  // The bars are black, and the frame's part shows only the show's colours, the picture among them.
  auto fitted = [&](const Screenshot& s) {
    bool picture = false;
    for (int py = 0; py < w.height; py++)
      for (int px = 0; px < w.width; px++) {
        uint32_t c = s.At(left + px, top + py);
        bool inside = px >= w.contentX && px < w.contentX + w.contentWidth && py >= w.contentY &&
                      py < w.contentY + w.contentHeight;
        // A scaler may round the frame's edge either way by a pixel.
        bool edge = abs(px - w.contentX) <= 1 || abs(px - (w.contentX + w.contentWidth)) <= 1 ||
                    abs(py - w.contentY) <= 1 || abs(py - (w.contentY + w.contentHeight)) <= 1;
        if (edge) continue;
        if (!inside && c != 0) return false;
        if (!inside) continue;
        bool known = false;
        for (int i = 0; i < 256 && !known; i++) known = show.colours[i] == c;
        if (!known) return false;
        picture = picture || c != show.colours[0];
      }
    return picture;
  };
  Screenshot shot;
  EXPECT_TRUE(testsupport::WaitForScreenshot(x, 30, shot, fitted, dir + "/preview.xwd"))
      << "the preview window does not show the fitted show";

  ASSERT_TRUE(player.Running());
  kill(player.pid(), SIGTERM);
  EXPECT_TRUE(player.WaitForExit(kEndSeconds)) << "the player still runs " << kEndSeconds << " seconds after SIGTERM";
  EXPECT_TRUE(player.WaitForExit(10));
  EXPECT_EQ(player.ExitCode(), 0);
  int width = 0, height = 0;
  EXPECT_TRUE(window.Exists(&width, &height)) << "the window went with the player";
  EXPECT_EQ(width, w.width);
  EXPECT_EQ(height, w.height);
}

// A settings dialog can take its preview window away before it ends the player: the show then ends as
// when its window is closed, with exit code 0 (not Xlib's exit on the error).
class PreviewWindowProcessTest : public PreviewFixture, public ::testing::Test {};

TEST_F(PreviewWindowProcessTest, TheWindowGoingEndsTheShowWithExitCodeZero) {
  StartPreview(0, 0, 150, 100, {"--window-id", "ID"}, false);
  if (HasFatalFailure()) return;
  Screenshot shot;
  ASSERT_TRUE(testsupport::WaitForScreenshot(x, 30, shot, [&](const Screenshot& s) {
    return s.At(75, 50) != 0xFFFFFF;
  })) << "the player did not draw into the window";
  window.Close();
  EXPECT_TRUE(player.WaitForExit(10)) << "the show goes on without its window";
  EXPECT_EQ(player.ExitCode(), 0);
}

// 150 x 100 as XScreenSaver's settings have it: 133 x 100 of frame between bars; a tall one: bars above and below.
INSTANTIATE_TEST_SUITE_P(Table, PreviewProcessTest,
                         ::testing::Values(PreviewWindow{"Settings150x100", 150, 100, 8, 0, 133, 100},
                                           PreviewWindow{"Tall120x200", 120, 200, 0, 55, 120, 90}),
                         [](const ::testing::TestParamInfo<PreviewWindow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
