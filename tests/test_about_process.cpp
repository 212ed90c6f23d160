// Configure mode as a process: the host player shows the About box on a virtual X screen, driven by xdotool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/browser_recorder.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

extern char** environ;

namespace {

const char kXvfb[] = "/usr/bin/Xvfb";
const char kXdotool[] = "/usr/bin/xdotool";
const char kXwd[] = "/usr/bin/xwd";
// The display numbers these tests may take; each test takes the first free one.
constexpr int kFirstDisplay = 32;
constexpr int kLastDisplay = 39;

bool Executable(const char* path) { return access(path, X_OK) == 0; }

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    for (int fd = 3; fd < 256; fd++)
      if (fd != keepFd) close(fd);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for the process to end; gives its exit code, or -1 when it had to be killed at the deadline.
int WaitForExit(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StillRunning(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// An Xvfb of its own, 640 x 480 at 24 bits; -displayfd tells when it is ready.
class VirtualScreen {
 public:
  bool Start() {
    for (int n = kFirstDisplay; n <= kLastDisplay; n++) {
      int fds[2];
      if (pipe(fds) != 0) return false;
      pid_t pid = Spawn({kXvfb, ":" + std::to_string(n), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                         "-displayfd", std::to_string(fds[1])},
                        {}, fds[1]);
      close(fds[1]);
      std::string answer;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      pollfd p = {fds[0], POLLIN, 0};
      while (answer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;  // the server ended: that display is taken
        answer.append(buffer, (size_t)got);
      }
      close(fds[0]);
      if (answer.find('\n') != std::string::npos) {
        pid_ = pid;
        display = ":" + std::to_string(n);
        return true;
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return false;
  }
  ~VirtualScreen() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (WaitForExit(pid_, 10) < 0) waitpid(pid_, nullptr, WNOHANG);
    }
  }
  std::string display;

 private:
  pid_t pid_ = -1;
};

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

class AboutProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Executable(kXvfb) || !Executable(kXdotool) || !Executable(kXwd)) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
    ASSERT_TRUE(screen.Start()) << "no free display among :" << kFirstDisplay << " to :" << kLastDisplay;
    browser = testsupport::MakeRecordingBrowser("about-process-browser");
  }
  void TearDown() override {
    if (player > 0 && StillRunning(player)) {
      kill(player, SIGKILL);
      waitpid(player, nullptr, 0);
    }
  }

  void StartPlayer(const std::vector<std::string>& arguments) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      std::string entry = *e;
      if (entry.rfind("QB_HOST_SCREEN=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
          entry.rfind("PATH=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    const char* path = getenv("PATH");
    env.push_back("DISPLAY=" + screen.display);
    env.push_back("PATH=" + browser + ":" + (path ? path : "/usr/bin:/bin"));
    std::vector<std::string> argv = {testsupport::PlayerPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    player = Spawn(argv, env);
  }

  testsupport::ProcessResult Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kXdotool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProcess(argv, {"DISPLAY=" + screen.display}, 10);
  }

  // Polls for the dialog's window by its caption; gives its id, or "" at the deadline.
  std::string WaitForDialog(double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      auto found = Xdotool({"search", "--onlyvisible", "--name", "^The QuillbrookAnimator$"});
      if (found.exited && found.exitCode == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
      if (!StillRunning(player)) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

  Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    auto result = Xdotool({"getwindowgeometry", "--shell", window});
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string name = line.substr(0, eq);
      int value = atoi(line.c_str() + eq + 1);
      if (name == "X") g.x = value;
      if (name == "Y") g.y = value;
      if (name == "WIDTH") g.width = value;
      if (name == "HEIGHT") g.height = value;
    }
    return g;
  }

  // The screen's pixels as 0xRRGGBB, read from an xwd dump of the root window (24-bit TrueColor).
  std::vector<uint32_t> Screenshot(int* width) {
    auto shot = testsupport::RunProcess({kXwd, "-root", "-silent", "-display", screen.display}, {}, 10);
    const std::string& d = shot.out;
    auto field = [&](int index) {
      size_t at = (size_t)index * 4;
      if (d.size() < at + 4) return 0u;
      return (uint32_t)(unsigned char)d[at] << 24 | (uint32_t)(unsigned char)d[at + 1] << 16 |
             (uint32_t)(unsigned char)d[at + 2] << 8 | (uint32_t)(unsigned char)d[at + 3];
    };
    uint32_t headerSize = field(0), w = field(4), h = field(5), bytesPerLine = field(12), colours = field(19);
    std::vector<uint32_t> pixels;
    size_t start = headerSize + (size_t)colours * 12;
    // Pixels as B, G, R, in three bytes or four (a pad byte) as bits_per_pixel says.
    uint32_t step = field(11) / 8;
    if (step < 3 || step > 4 || d.size() < start + (size_t)bytesPerLine * h) return pixels;
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++) {
        const unsigned char* p = (const unsigned char*)d.data() + start + (size_t)y * bytesPerLine + x * step;
        pixels.push_back((uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]);
      }
    *width = (int)w;
    return pixels;
  }

  VirtualScreen screen;
  std::string browser;
  pid_t player = -1;
};

class ConfigureMode : public AboutProcess, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ConfigureMode, ShowsTheAboutBoxAtTheTopLeftAndEndsWithZeroOnOk) {
  StartPlayer(GetParam());
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared";
  Geometry g = WindowGeometry(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  ASSERT_TRUE(Xdotool({"key", "Return"}).exited);
  EXPECT_EQ(WaitForExit(player, 10), 0);
  player = -1;
  EXPECT_TRUE(testsupport::RecordedBrowserCalls(browser).empty());
}

INSTANTIATE_TEST_SUITE_P(Switches, ConfigureMode,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/c"},
                                           std::vector<std::string>{"/c:123"}, std::vector<std::string>{"/P"}));

TEST_F(AboutProcess, EscAndTheCloseButtonLeaveItOpenVisitSiteOpensThePage) {
  StartPlayer({"/c"});
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared";
  Geometry g = WindowGeometry(window);
  ASSERT_GT(g.width, 40);
  Xdotool({"key", "Escape"});
  // The close button at the caption's right end.
  Xdotool({"mousemove", "--window", window, std::to_string(g.width - 13), "12", "click", "1"});
  // Still open: Tab moves the focus to Visit Site and Space presses it.
  Xdotool({"key", "Tab", "space"});
  auto calls = testsupport::WaitForBrowserCalls(browser, 1);
  ASSERT_EQ(calls.size(), 1u) << "the dialog did not survive Esc and the close button";
  EXPECT_EQ(calls[0], std::vector<std::string>{QB_SITE_PAGE});
  EXPECT_TRUE(StillRunning(player)) << "Visit Site must leave the dialog open";
  Xdotool({"key", "Tab", "Return"});
  EXPECT_EQ(WaitForExit(player, 10), 0);
  player = -1;
  EXPECT_EQ(testsupport::RecordedBrowserCalls(browser).size(), 1u);
}

TEST_F(AboutProcess, ButtonsAreDrawnWhereTheTemplatePutsThem) {
  StartPlayer({"/c"});
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared";
  Geometry g = WindowGeometry(window);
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<uint32_t> shot;
  int width = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    shot = Screenshot(&width);
    if (!shot.empty() && shot[(size_t)12 * width + 3] == 0x000080) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(shot.empty());
  auto at = [&](int x, int y) { return shot[(size_t)y * width + x]; };
  EXPECT_EQ(at(3, 12), 0x000080u) << "caption bar";
  EXPECT_EQ(at(okLeft, buttonMiddle), 0x000000u) << "OK, the default button, has a black outer frame";
  EXPECT_EQ(at(okLeft - 1, buttonMiddle), 0xC0C0C0u) << "dialog face left of OK";
  EXPECT_EQ(at(visitLeft, buttonMiddle), 0xFFFFFFu) << "Visit Site's raised left edge";
  EXPECT_EQ(at(visitLeft - 1, buttonMiddle), 0xC0C0C0u) << "dialog face left of Visit Site";
  Xdotool({"key", "Return"});
  EXPECT_EQ(WaitForExit(player, 10), 0);
  player = -1;
}

}  // namespace
