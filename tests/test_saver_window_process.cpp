// The host player as a process: without a usable screen, a measured headless run, mouse input under Xvfb, and
// the X server going away mid-run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/modes.h"
#include "show/show_block.h"
#include "tests/support/gif_maker.h"
#include "tests/support/headless_display.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/x_input.h"
#include "tests/support/x_server.h"
#include "tools/show_writer.h"

namespace {

std::string WriteTestShow(const std::string& directory) {
  testsupport::Picture picture = testsupport::MakePicture(64, 48, 8, false);
  showwriter::Bytes gif = testsupport::EncodeGif(picture);
  showwriter::ShowSettings settings;
  settings.image.width = picture.width;
  settings.image.height = picture.height;
  std::string path = directory + "/show.scr";
  if (gif.empty() || !showwriter::WriteShow(testsupport::PlayerPath(), path, settings, gif)) return "";
  return path;
}

// Whether run mode gets past the scene's set-up: tried in-process on the headless screen with the same show.
bool SceneSetsUp(const std::string& show) {
  if (show.size() >= sizeof g_dataPath) return false;
  testsupport::ResetSystemState();
  strcpy(g_dataPath, show.c_str());
  bool ok = ReadShowHeader() && CreateSaverWindow(NULL, TRUE) &&
            InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen) == 0 && SetupScene();
  if (ok) ReleaseScene();
  testsupport::ResetSystemState();
  return ok;
}

// The processes whose parent is this one, apart from those given.
std::vector<pid_t> ChildrenBesides(const std::vector<pid_t>& known) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    pid_t pid = (pid_t)atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid()) continue;
    bool isKnown = false;
    for (pid_t k : known) isKnown = isKnown || k == pid;
    if (!isKnown) found.push_back(pid);
  }
  return found;
}

std::string CommandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : line)
    if (c == 0) c = ' ';
  return line;
}

class RunModeProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = testsupport::ScratchDirectory("player-process");
    ASSERT_FALSE(directory.empty());
    show = WriteTestShow(directory);
    ASSERT_FALSE(show.empty());
  }
  std::string directory, show;
};

TEST_F(RunModeProcessTest, WithoutADisplayRunModeEndsWithExitCodeZero) {
  auto result =
      testsupport::RunProcess({show, "/s"}, {"DISPLAY", "WAYLAND_DISPLAY", "QB_HOST_SCREEN", "SDL_VIDEODRIVER"}, 20);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err.find("message box"), std::string::npos) << result.err;
}

TEST_F(RunModeProcessTest, HeadlessRunEndsNormallyAfterTheAskedNumberOfFrames) {
  ASSERT_TRUE(SceneSetsUp(show)) << "the scene does not set up in-process: run mode would end before its loop";
  auto result = testsupport::RunProcess({show, "/s"}, {"QB_HOST_SCREEN=headless", "QB_HOST_FRAMES=120"}, 30);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

// The real player on an X server: a 10-pixel step of the mouse leaves the show running, an 11-pixel jump ends it.
TEST_F(RunModeProcessTest, UnderXvfbAnElevenPixelJumpEndsTheShowATenPixelStepDoesNot) {
  ASSERT_TRUE(SceneSetsUp(show)) << "the scene does not set up in-process: run mode would end before its loop";
  testsupport::XServer x;
  ASSERT_EQ(x.Start(), "");
  // The pointer starts at the corner, where the first frame's reference is.
  ASSERT_TRUE(testsupport::Xdotool(x, {"mousemove", "0", "0"}));

  testsupport::ChildProcess player;
  ASSERT_TRUE(player.Start(
      {show, "/s"}, testsupport::MergedEnvironment({"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES"})));
  ASSERT_TRUE(testsupport::WaitForWindow(x, "^QuillbrookAnimator$", 60)) << "the saver window did not appear";
  // Frames run at the display's pace: after half a second the first one is long done.
  EXPECT_TRUE(player.KeepsRunning(0.5));

  ASSERT_TRUE(testsupport::Xdotool(x, {"mousemove", "10", "0"}));
  ASSERT_TRUE(testsupport::Xdotool(x, {"mousemove", "10", "10"}));
  EXPECT_TRUE(player.KeepsRunning(1.0)) << "a 10-pixel step ended the show";

  ASSERT_TRUE(testsupport::Xdotool(x, {"mousemove", "21", "10"}));
  ASSERT_TRUE(player.WaitForExit(10)) << "an 11-pixel jump did not end the show";
  EXPECT_EQ(player.ExitCode(), 0);
}

// SIGTERM, the way a framework ends a mode, ends a show and the About box with 0.
TEST_F(RunModeProcessTest, SigtermEndsTheShowAndTheAboutBoxWithZero) {
  ASSERT_TRUE(SceneSetsUp(show)) << "the scene does not set up in-process: run mode would end before its loop";
  struct Case {
    const char* mode;
    const char* window;
  };
  testsupport::XServer x;
  ASSERT_EQ(x.Start(), "");
  for (const Case& c : {Case{"/s", "^QuillbrookAnimator$"}, Case{"/c", "^The QuillbrookAnimator$"}}) {
    SCOPED_TRACE(c.mode);
    testsupport::ChildProcess player;
    ASSERT_TRUE(player.Start(
        {show, c.mode}, testsupport::MergedEnvironment({"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES",
                                                        "LSAN_OPTIONS=detect_leaks=0"})));
    ASSERT_TRUE(testsupport::WaitForWindow(x, c.window, 60)) << "no window appeared";
    kill(player.pid(), SIGTERM);
    ASSERT_TRUE(player.WaitForExit(30)) << "the player still runs after SIGTERM";
    EXPECT_EQ(player.ExitCode(), 0);
  }
}

// Without a session bus the player starts none: nothing it began runs on after it. This process
// takes in the orphans of its descendants, so that a daemon that the player left behind is found
// (and ended) here.
TEST_F(RunModeProcessTest, WithoutASessionBusNoHelperProcessOutlivesThePlayer) {
  ASSERT_TRUE(SceneSetsUp(show)) << "the scene does not set up in-process: run mode would end before its loop";
  testsupport::XServer x;
  ASSERT_EQ(x.Start(), "");
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::string runtime = testsupport::ScratchDirectory("no-bus-runtime");
  testsupport::ChildProcess player;
  ASSERT_TRUE(player.Start(
      {show, "/s"}, testsupport::MergedEnvironment({"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES=30",
                                                    "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime})));
  EXPECT_TRUE(player.WaitForExit(60)) << "the show did not end after its frames";
  EXPECT_EQ(player.ExitCode(), 0);
  std::vector<pid_t> left = ChildrenBesides({x.pid()});
  for (pid_t pid : left) {
    ADD_FAILURE() << "left running: " << CommandOf(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// With no screen to be had every mode ends at once with 0 and one line saying why; a box's text is on
// stderr as well. The display is either not named or names a server that is not there.
TEST_F(RunModeProcessTest, WithNoUsableScreenEachModeSaysWhyAndEndsAtOnce) {
  const std::string unreachable = "DISPLAY=" + directory + "/no-server-here:0";
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    const char* alsoSaid;  // besides the screen's line
  };
  const Case cases[] = {
      {"a show", {show, "/s"}, ""},
      {"the About box", {show, "/c"}, ""},
      {"a message box", {testsupport::PlayerPath(), "/s"}, "message box: caption \"\" text \"corrupt header\"\n"},
  };
  for (const std::string& display : {std::string("DISPLAY"), unreachable}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + display);
      auto result =
          testsupport::RunProcess(c.argv, {display, "WAYLAND_DISPLAY", "QB_HOST_SCREEN", "SDL_VIDEODRIVER"}, 60);
      ASSERT_TRUE(result.exited) << "still running at the deadline: " << result.err;
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_NE(result.err.find("host: no screen ("), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(c.alsoSaid), std::string::npos) << result.err;
    }
  }
}

// The X server ending under a running show or an open About box ends the player as a closed window
// does, with 0, and not with the X library's exit code 1.
TEST_F(RunModeProcessTest, TheXServerGoingAwayEndsTheShowAndTheAboutBoxWithZero) {
  ASSERT_TRUE(SceneSetsUp(show)) << "the scene does not set up in-process: run mode would end before its loop";
  struct Case {
    const char* mode;
    const char* window;
  };
  for (const Case& c : {Case{"/s", "^QuillbrookAnimator$"}, Case{"/c", "^The QuillbrookAnimator$"}}) {
    SCOPED_TRACE(c.mode);
    testsupport::XServer x;
    ASSERT_EQ(x.Start(), "");
    testsupport::ChildProcess player;
    // Under the sanitizers: the screen's libraries are not given back once their server has gone.
    ASSERT_TRUE(player.Start(
        {show, c.mode}, testsupport::MergedEnvironment({"DISPLAY=" + x.display(), "QB_HOST_SCREEN", "QB_HOST_FRAMES",
                                                        "LSAN_OPTIONS=detect_leaks=0"})));
    ASSERT_TRUE(testsupport::WaitForWindow(x, c.window, 60)) << "no window appeared";
    x.Stop();
    ASSERT_TRUE(player.WaitForExit(30)) << "the player still runs without its X server";
    EXPECT_EQ(player.ExitCode(), 0);
  }
}

}  // namespace
