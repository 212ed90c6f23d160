// Configure mode as a process: the host player shows the About box on a virtual X screen, driven by xdotool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Starts a program with exactly env; its output goes to errorFile (or nowhere), keepFd stays open.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1,
            const std::string& errorFile = "") {
  return testsupport::StartProcess(argv, env, errorFile, keepFd, -1, true);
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
  // Takes the first free display of the range; while all are taken (by tests running beside this
  // one, or servers still going away), tries again until the deadline.
  bool Start() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (TryRange()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool TryRange() {
    for (int n = kFirstDisplay; n <= kLastDisplay; n++) {
      int fds[2];
      if (pipe(fds) != 0) return false;
      pid_t pid = Spawn({kXvfb, ":" + std::to_string(n), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-displayfd",
                         std::to_string(fds[1])},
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
      if (entry.rfind("QB_HOST_SCREEN=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("PATH=", 0) == 0 ||
          entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("LSAN_OPTIONS=", 0) == 0)
        continue;
      env.push_back(entry);
    }
    const char* path = getenv("PATH");
    // Under the sanitizers: the libraries behind the screen (X11, loaded and unloaded by SDL, and
    // the session bus) keep allocations to the end of the process; the player's own code is checked
    // for leaks by the in-process tests.
    env.push_back("LSAN_OPTIONS=detect_leaks=0");
    env.push_back("DISPLAY=" + screen.display);
    env.push_back("PATH=" + browser + ":" + (path ? path : "/usr/bin:/bin"));
    std::vector<std::string> argv = {testsupport::PlayerPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    playerOutput = browser + "/player-output.txt";
    player = Spawn(argv, env, -1, playerOutput);
  }

  // What the player printed, for the message of a failed expectation.
  std::string PlayerOutput() {
    std::ifstream in(playerOutput);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testsupport::ProcessResult Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kXdotool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProcess(argv, {"DISPLAY=" + screen.display}, 10);
  }

  // Polls for the dialog's window by its caption; gives its id, or "" at the deadline.
  // The deadline is generous: a sanitizer build on a loaded machine can take seconds to start.
  std::string WaitForDialog(double seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      auto found = Xdotool({"search", "--onlyvisible", "--name", "^The QuillbrookAnimator$"});
      if (found.exited && found.exitCode == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
      lastSearch = found.err;
      if (!StillRunning(player)) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

  // The screen's window tree, for the message of a failed expectation.
  std::string Windows() {
    return testsupport::RunProcess({"/usr/bin/xwininfo", "-root", "-tree", "-display", screen.display}, {}, 10).out;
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
  std::string playerOutput;
  std::string lastSearch;  // what xdotool said when it last found nothing
};

class ConfigureMode : public AboutProcess, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ConfigureMode, ShowsTheAboutBoxAtTheTopLeftAndEndsWithZeroOnOk) {
  StartPlayer(GetParam());
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << PlayerOutput() << lastSearch << Windows();
  Geometry g = WindowGeometry(window);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  ASSERT_TRUE(Xdotool({"key", "Return"}).exited);
  EXPECT_EQ(WaitForExit(player, 10), 0) << PlayerOutput();
  player = -1;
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
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << PlayerOutput() << lastSearch << Windows();
  Geometry g = WindowGeometry(window);
  ASSERT_GT(g.width, 40);
  std::string input = GetParam();
  if (input == "close button")  // at the caption's right end
    Xdotool({"mousemove", "--window", window, std::to_string(g.width - 13), "12", "click", "1"});
  else
    Xdotool({"key", input});
  EXPECT_EQ(WaitForExit(player, 10), 0) << input << " did not end it: " << PlayerOutput();
  player = -1;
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
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << PlayerOutput() << lastSearch << Windows();
  // Tab moves the focus to Visit Site and Space presses it.
  Xdotool({"key", "Tab", "space"});
  auto calls = testsupport::WaitForBrowserCalls(browser, 1);
  ASSERT_EQ(calls.size(), 1u) << PlayerOutput();
  EXPECT_EQ(calls[0], std::vector<std::string>{QB_SITE_PAGE});
  EXPECT_TRUE(StillRunning(player)) << "Visit Site must leave the dialog open";
  // The focus is back on OK: Enter ends the box instead of opening the page again.
  Xdotool({"key", "Return"});
  EXPECT_EQ(WaitForExit(player, 10), 0) << PlayerOutput();
  player = -1;
  EXPECT_EQ(testsupport::RecordedBrowserCalls(browser).size(), 1u);
}

TEST_F(AboutProcess, ButtonsAndTextAreDrawnWhereTheTemplatePutsThem) {
  StartPlayer({"/c"});
  std::string window = WaitForDialog();
  ASSERT_FALSE(window.empty()) << "no About box appeared: " << PlayerOutput() << lastSearch << Windows();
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
  Xdotool({"key", "Return"});
  EXPECT_EQ(WaitForExit(player, 10), 0) << PlayerOutput();
  player = -1;
}

}  // namespace

namespace {

class DrawnMessageBox : public AboutProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(DrawnMessageBox, IsDrawnMidScreenAndClosedByTheKey) {
  // The bare player carries no show: its run mode says "corrupt header" and ends.
  StartPlayer({"/s"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool drawn = false;
  while (!drawn && std::chrono::steady_clock::now() < deadline && StillRunning(player)) {
    int width = 0;
    std::vector<uint32_t> shot = Screenshot(&width);
    // A caption bar crossing the middle column above the screen's centre.
    for (int y = 100; y < 240 && !shot.empty() && !drawn; y++) drawn = shot[(size_t)y * width + 320] == 0x000080;
    if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(drawn) << "no message box appeared: " << PlayerOutput() << Windows();
  Xdotool({"key", GetParam()});
  EXPECT_EQ(WaitForExit(player, 10), 0) << PlayerOutput();
  player = -1;
  EXPECT_EQ(PlayerOutput(), "message box: caption \"\" text \"corrupt header\"\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, DrawnMessageBox, ::testing::Values("Return", "Escape", "space"));

}  // namespace
