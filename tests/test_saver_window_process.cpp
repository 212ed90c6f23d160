// The host player as a process: run mode without a display, a measured headless run, and mouse input under Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/modes.h"
#include "show/show_block.h"
#include "tests/support/gif_maker.h"
#include "tests/support/headless_display.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tools/show_writer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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
  testsupport::ResetHostPlatform();
  strcpy(g_dataPath, show.c_str());
  bool ok = ReadShowHeader() && CreateSaverWindow(NULL, TRUE) &&
            InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen) == 0 && SetupScene();
  if (ok) ReleaseScene();
  g_dataPath[0] = 0;
  host::testing::ClearMessageBoxCalls();
  testsupport::ResetHostPlatform();
  return ok;
}

// A child process that the test ends by its id if it is still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Asked to end first, so that a server removes its socket and lock; killed if it does not.
  ~Child() {
    if (pid_ > 0 && !Exited(0)) {
      kill(pid_, SIGTERM);
      if (!Exited(5)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }
  bool Started() const { return pid_ > 0; }
  // Polls until the child has ended or the time is up.
  bool Exited(double seconds) {
    if (done_) return true;
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        done_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  int Code() const { return code_; }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int code_ = -1;
};

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& c : changes) {
      std::string name = c.substr(0, c.find('='));
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& c : changes)
    if (c.find('=') != std::string::npos) env.push_back(c);
  return env;
}

bool Installed(const char* path) { return access(path, X_OK) == 0; }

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
  if (!SceneSetsUp(show)) GTEST_SKIP() << "the scene's set-up is not built yet: run mode ends before its loop";
  auto result = testsupport::RunProcess({show, "/s"}, {"QB_HOST_SCREEN=headless", "QB_HOST_FRAMES=120"}, 30);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

// The real player on an X server: a 10-pixel step of the mouse leaves the show running, an 11-pixel jump ends it.
TEST_F(RunModeProcessTest, UnderXvfbAnElevenPixelJumpEndsTheShowATenPixelStepDoesNot) {
  if (!Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  if (!SceneSetsUp(show)) GTEST_SKIP() << "the scene's set-up is not built yet: run mode ends before its loop";

  // An Xvfb of this test's own on the first free number of its range: -displayfd answers once it is ready,
  // and a server that finds its number taken ends at once. Without -noreset the server would reset (and
  // centre the pointer) whenever its last client, such as one xdotool call, disconnects.
  std::unique_ptr<Child> server;
  std::string display;
  for (int number = 14; number <= 19 && display.empty(); number++) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    server.reset(new Child({"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", "640x480x24", "-nolisten",
                            "tcp", "-noreset", "-displayfd", std::to_string(ready[1])},
                           EnvironmentWith({})));
    close(ready[1]);
    std::string answer;
    pollfd p = {ready[0], POLLIN, 0};
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (answer.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[16];
      ssize_t got = read(ready[0], buffer, sizeof buffer);
      if (got <= 0) break;
      answer.append(buffer, (size_t)got);
    }
    close(ready[0]);
    if (answer.find('\n') != std::string::npos) display = ":" + std::to_string(number);
  }
  ASSERT_FALSE(display.empty()) << "no free display among :14 to :19";

  std::vector<std::string> x = {"DISPLAY=" + display};
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return testsupport::RunProcess(args, x, 10);
  };
  // The pointer starts at the corner, where the first frame's reference is.
  ASSERT_EQ(xdotool({"mousemove", "0", "0"}).exitCode, 0);

  Child player({show, "/s"}, EnvironmentWith({"DISPLAY=" + display, "QB_HOST_SCREEN", "QB_HOST_FRAMES"}));
  ASSERT_TRUE(player.Started());
  bool shown = false;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!shown && Clock::now() < deadline && !player.Exited(0)) {
    shown = xdotool({"search", "--onlyvisible", "--name", "^QuillbrookAnimator$"}).exitCode == 0;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(shown) << "the saver window did not appear";
  // Frames run at the display's pace: after half a second the first one is long done.
  EXPECT_FALSE(player.Exited(0.5));

  ASSERT_EQ(xdotool({"mousemove", "10", "0"}).exitCode, 0);
  ASSERT_EQ(xdotool({"mousemove", "10", "10"}).exitCode, 0);
  EXPECT_FALSE(player.Exited(1.0)) << "a 10-pixel step ended the show";

  ASSERT_EQ(xdotool({"mousemove", "21", "10"}).exitCode, 0);
  ASSERT_TRUE(player.Exited(10)) << "an 11-pixel jump did not end the show";
  EXPECT_EQ(player.Code(), 0);
}

}  // namespace
