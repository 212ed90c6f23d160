// The host player's pace as a process under Xvfb: a one-letter banner moving one pixel a frame, seen in
// two screenshots some seconds apart, gives the frames a second (55 to 65 on a screen of unknown rate).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tools/show_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextIndex = 230;
constexpr int kBackgroundIndex = 200;

uint32_t Colour(const std::vector<uint8_t>& palette, int index) {
  return (uint32_t)palette[3 * index] << 16 | (uint32_t)palette[3 * index + 1] << 8 | palette[3 * index + 2];
}

// The display numbers this test may take: QB_TEST_DISPLAYS ("A-B"), else its own default range.
void DisplayRange(int* first, int* last) {
  *first = 50;
  *last = 59;
  const char* range = getenv("QB_TEST_DISPLAYS");
  if (range && sscanf(range, "%d-%d", first, last) == 2 && *first <= *last) return;
  *first = 50;
  *last = 59;
}

// A process this test started, ended by its id at the end.
struct Owned {
  pid_t pid = -1;
  ~Owned() { Stop(); }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
  }
  bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
};

class PaceProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xwd", X_OK) != 0) GTEST_SKIP() << "Xvfb and xwd";
    directory = testsupport::ScratchDirectory("pace-process");
    ASSERT_FALSE(directory.empty());
    palette.resize(768);
    for (int i = 0; i < 256; i++) {
      palette[3 * i] = (uint8_t)i;
      palette[3 * i + 1] = (uint8_t)(i * 37 + 11);
      palette[3 * i + 2] = (uint8_t)(255 - i);
    }
  }

  // Starts an Xvfb of the given size on the first free number of the range; -displayfd answers once
  // it is ready, and a server whose number is taken ends at once.
  void StartScreen(const std::string& geometry) {
    int first, last;
    DisplayRange(&first, &last);
    for (int number = first; number <= last && display.empty(); number++) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      server.pid = testsupport::StartProcess({"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0", geometry,
                                              "-nolisten", "tcp", "-noreset", "-displayfd", std::to_string(ready[1])},
                                             testsupport::MergedEnvironment({}), "", ready[1]);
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
      if (answer.find('\n') != std::string::npos)
        display = ":" + std::to_string(number);
      else
        server.Stop();
    }
    ASSERT_FALSE(display.empty()) << "no free display in " << first << "-" << last;
  }

  std::string WriteShow() {
    testsupport::Picture picture;
    picture.width = 64;
    picture.height = 48;
    picture.palette = palette;
    for (int i = 0; i < 64 * 48; i++) picture.pixels.push_back((uint8_t)(16 + i % 64));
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
    std::string path = directory + "/pace-show";
    showwriter::Bytes gif = testsupport::EncodeGif(picture);
    if (gif.empty() || !showwriter::WriteShow(testsupport::PlayerPath(), path, settings, gif)) return "";
    return path;
  }

  // The leftmost column of the text's colour in a screenshot, or -1; *at is when it was taken.
  int TextLeft(double* at, int* width) {
    auto before = Clock::now();
    auto shot = testsupport::RunProcess({"/usr/bin/xwd", "-root", "-silent", "-display", display}, {}, 10);
    auto after = Clock::now();
    *at = std::chrono::duration<double>(before.time_since_epoch() + (after - before) / 2).count();
    const std::string& d = shot.out;
    auto field = [&](int index) {
      size_t p = (size_t)index * 4;
      if (d.size() < p + 4) return 0u;
      return (uint32_t)(unsigned char)d[p] << 24 | (uint32_t)(unsigned char)d[p + 1] << 16 |
             (uint32_t)(unsigned char)d[p + 2] << 8 | (uint32_t)(unsigned char)d[p + 3];
    };
    uint32_t header = field(0), w = field(4), h = field(5), step = field(11) / 8, line = field(12), colours = field(19);
    size_t start = header + (size_t)colours * 12;
    if (step < 3 || step > 4 || d.size() < start + (size_t)line * h) return -1;
    *width = (int)w;
    uint32_t text = Colour(palette, kTextIndex);
    int left = -1;
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w && (left < 0 || (int)x < left); x++) {
        const unsigned char* p = (const unsigned char*)d.data() + start + (size_t)y * line + x * step;
        if (((uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]) == text) left = (int)x;
      }
    return left;
  }

  // Frames a second of a run on this screen: the banner's shift over about three seconds, in the
  // mode's pixels (the screen shows the 640 x 480 mode scaled to its height).
  double MeasuredRate(const std::vector<std::string>& environment, int screenHeight) {
    std::string show = WriteShow();
    EXPECT_FALSE(show.empty());
    std::vector<std::string> env = {"DISPLAY=" + display, "QB_HOST_SCREEN", "QB_HOST_FRAMES"};
    env.insert(env.end(), environment.begin(), environment.end());
    player.pid = testsupport::StartProcess({show, "/s"}, testsupport::MergedEnvironment(env));
    EXPECT_GT(player.pid, 0);
    double scale = screenHeight / 480.0;
    double t0 = 0, t1 = 0;
    int x0 = -1, width = 0;
    // The letter comes in at the right edge; a first look once it is in, well away from the left.
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!(x0 >= 0 && x0 >= width - 200 * scale) && Clock::now() < deadline && player.Running())
      x0 = TextLeft(&t0, &width);
    EXPECT_GE(x0, 0) << "no banner letter near the right edge";
    if (x0 < 0) return 0;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int x1 = TextLeft(&t1, &width);
    EXPECT_GE(x1, 0) << "no banner letter in the second screenshot";
    EXPECT_TRUE(player.Running());
    player.Stop();
    double rate = (x0 - x1) / scale / (t1 - t0);
    RecordProperty("frames_a_second", std::to_string(rate));
    fprintf(stderr, "frames a second: %.2f (%d -> %d in %.3f s)\n", rate, x0, x1, t1 - t0);
    return rate;
  }

  std::vector<uint8_t> palette;
  std::string directory;
  std::string display;
  Owned server;
  Owned player;
};

TEST_F(PaceProcess, ShowRunsAtTheRefreshRateOnTheDefaultPath) {
  StartScreen("640x480x24");
  double rate = MeasuredRate({}, 480);
  EXPECT_GE(rate, 55.0);
  EXPECT_LE(rate, 65.0);
}

// SDL's software framebuffer at 1920 x 1080: the scaled present takes long enough that the screen
// backend's own pacing lets frames through early; the player's wait keeps the pace.
TEST_F(PaceProcess, ShowRunsAtTheRefreshRateOnTheSoftwarePathAt1080p) {
  StartScreen("1920x1080x24");
  double rate = MeasuredRate({"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"}, 1080);
  EXPECT_GE(rate, 55.0);
  EXPECT_LE(rate, 65.0);
}

}  // namespace
