// The host player as a real process: the short modes and the run's refusals, with exit code 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/under_asan.h"
#include "tools/show_writer.h"

namespace {

using testsupport::RunProcess;

const std::vector<std::string> kHeadless = {"QB_HOST_SCREEN=headless", "QB_HOST_FRAMES=3"};

// The message boxes a run showed, in order, from the stand-in's stderr lines.
std::vector<std::string> BoxTexts(const std::string& err) {
  std::vector<std::string> texts;
  const std::string marker = "text \"";
  for (size_t at = err.find("message box:"); at != std::string::npos; at = err.find("message box:", at + 1)) {
    size_t from = err.find(marker, at) + marker.size();
    texts.push_back(err.substr(from, err.find('"', from) - from));
  }
  return texts;
}

showwriter::Bytes SmallGif() { return testsupport::EncodeGif(testsupport::MakePicture(16, 12, 8, false)); }

std::string MakeShow(const std::string& dir, const std::string& name, const showwriter::ShowSettings& settings) {
  std::string path = dir + "/" + name;
  EXPECT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), path, settings, SmallGif()));
  return path;
}

showwriter::ShowSettings SmallShow() {
  showwriter::ShowSettings settings;
  settings.image = {16, 12, 250, 'g'};
  return settings;
}

struct ModeRun {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> boxes;
};

class PlayerModeTest : public ::testing::TestWithParam<ModeRun> {};

TEST_P(PlayerModeTest, EndsWithExitCodeZero) {
  std::vector<std::string> argv = {testsupport::PlayerPath()};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  auto result = RunProcess(argv, kHeadless, 20);
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(BoxTexts(result.err), GetParam().boxes) << result.err;
}

// SIGTERM ends the player with 0 from its start: here it comes before any code of the player's
// libraries, or its main, has run (a preloaded library sends it from its constructor).
TEST(PlayerProcessTest, SigtermBeforeAnyLibraryCodeRunsEndsWithZero) {
  std::string show = MakeShow(testsupport::ScratchDirectory("early-sigterm"), "show", SmallShow());
  std::vector<std::string> env = kHeadless;
  env.push_back(std::string("LD_PRELOAD=") + QB_TEST_EARLY_SIGTERM_PATH);
  // The sanitizer build's runtime would otherwise refuse to come after the preloaded library.
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
  for (const char* mode : {"/s", "/c"}) {
    SCOPED_TRACE(mode);
    auto result = RunProcess({show, mode}, env, 20);
    EXPECT_TRUE(result.exited) << "ended by a signal: " << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
}

// The dynamic loader maps what the player is linked with before any code of the player runs: were the
// screen's and the fonts' libraries among them (fifty with their own), a SIGTERM in the first
// milliseconds would still find no handler. The player loads those itself, when first wanted.
TEST(PlayerProcessTest, IsLinkedWithNoneOfTheScreensOrTheFontsLibraries) {
  auto result = RunProcess({"/usr/bin/readelf", "--dynamic", testsupport::PlayerPath()}, {}, 20);
  ASSERT_TRUE(result.exited && result.exitCode == 0) << result.err;
  std::vector<std::string> needed;
  for (size_t at = result.out.find("(NEEDED)"); at != std::string::npos; at = result.out.find("(NEEDED)", at + 1)) {
    size_t from = result.out.find('[', at) + 1;
    needed.push_back(result.out.substr(from, result.out.find(']', from) - from));
  }
  ASSERT_FALSE(needed.empty()) << result.out;
  std::vector<std::string> late = {"libSDL2", "libX11", "libfontconfig", "libfreetype"};
#if !defined(QB_TEST_UNDER_ASAN)
  late.push_back("libstdc++");  // the sanitizers' build keeps the shared C++ runtime for their own
#endif
  for (const std::string& library : needed) {
    for (const std::string& name : late)
      EXPECT_NE(library.rfind(name, 0), 0u) << library << " is mapped before the player's own code runs";
  }
}

// The bare player carries no show block, so a run can only say "corrupt header".
INSTANTIATE_TEST_SUITE_P(Table, PlayerModeTest,
                         ::testing::Values(ModeRun{"Preview", {"/p", "123"}, {}},
                                           ModeRun{"PasswordWithoutProvider", {"/a", "123"}, {}},
                                           ModeRun{"RunWithoutBlock", {"/s"}, {"corrupt header"}},
                                           ModeRun{"RunUpperCase", {"/S"}, {"corrupt header"}},
                                           ModeRun{"WindowedRunWithoutBlock", {"ws"}, {"corrupt header"}}),
                         [](const ::testing::TestParamInfo<ModeRun>& info) { return std::string(info.param.name); });

TEST(PlayerProcessTest, SignatureDifferingInCaseSaysCorruptHeader) {
  std::string dir = testsupport::ScratchDirectory("process");
  showwriter::ShowSettings settings = SmallShow();
  settings.signature = "QuillbrookanimatoR";
  std::string show = MakeShow(dir, "show", settings);
  auto result = RunProcess({show, "/s"}, kHeadless, 20);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(BoxTexts(result.err), std::vector<std::string>{"corrupt header"});
}

// Started through PATH, the player still reads the show appended to its own file.
TEST(PlayerProcessTest, FindsItsOwnFileWhenStartedThroughPath) {
  std::string dir = testsupport::ScratchDirectory("process");
  MakeShow(dir, "quillbrook-show-through-path", SmallShow());
  auto result = RunProcess({"/usr/bin/env", "PATH=" + dir + ":/usr/bin:/bin", "quillbrook-show-through-path", "/s"},
                           kHeadless, 20, "/");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  for (const std::string& box : BoxTexts(result.err)) {
    EXPECT_NE(box, "corrupt header");
    EXPECT_NE(box, "error opening file");
  }
}

// The package's display mode reads the show its user chose through the link in their settings, the demo
// packed onto it without one; a choice that is no show gets the player's own messages, and nothing of it runs.
TEST(PlayerProcessTest, DisplayModePlaysTheChoiceOrSaysWhyNot) {
  const std::string home = testsupport::ScratchDirectory("mode");
  const std::string link = home + "/.config/quillbrook/show";
  ASSERT_EQ(testsupport::RunProcess({"/bin/mkdir", "-p", home + "/.config/quillbrook"}).exitCode, 0);
  const std::string show = MakeShow(home, "my-show", SmallShow());
  std::ofstream(home + "/notes.txt") << "#!/bin/sh\ntouch " << home << "/ran\n";
  chmod((home + "/notes.txt").c_str(), 0755);
  struct Choice {
    const char* name;
    std::string target;  // "": no choice
    std::vector<std::string> boxes;
  };
  const Choice choices[] = {
      {"None", "", {}},
      {"AShow", show, {}},
      {"NotAShow", home + "/notes.txt", {"corrupt header"}},
      {"AFolder", home, {"error opening file", "corrupt header"}},
      {"Gone", home + "/moved-away", {"error opening file", "corrupt header"}},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    unlink(link.c_str());
    if (!c.target.empty()) ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
    std::vector<std::string> env = kHeadless;
    env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME"});
    auto result = RunProcess({std::string(QB_BINARY_DIR) + "/quillbrook-mode-demo", "/s"}, env, 20);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(BoxTexts(result.err), c.boxes) << result.err;
  }
  EXPECT_NE(access((home + "/ran").c_str(), F_OK), 0) << "the mode ran the chosen file";
}

TEST(PlayerProcessTest, DevelopmentBuildWithoutDataFile) {
  std::string dir = testsupport::ScratchDirectory("process");
  std::string player = dir + "/saver";
  showwriter::Bytes bytes;
  ASSERT_TRUE(showwriter::ReadFile(testsupport::DevPlayerPath(), bytes));
  ASSERT_TRUE(showwriter::WriteFileAtomically(player, bytes, 0755));
  auto result = RunProcess({player, "/s"}, kHeadless, 20);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(BoxTexts(result.err), (std::vector<std::string>{"error opening file", "corrupt header"}));
}

// A scene whose surfaces cannot be made: set-up says which one and gives back what it made, and
// the run ends there with exit code 0 instead of running the show on released surfaces.
struct FailedSetUp {
  const char* name;
  const char* mode;
  const char* inject;  // QB_HOST_INJECT: the CreateSurface calls' results, in order
  const char* caption;
};
void PrintTo(const FailedSetUp& c, std::ostream* out) { *out << c.name; }

class FailedSetUpTest : public ::testing::TestWithParam<FailedSetUp> {};

TEST_P(FailedSetUpTest, SaysWhichSurfaceAndEndsWithExitCodeZero) {
  std::string dir = testsupport::ScratchDirectory("process");
  std::string show = MakeShow(dir, "show", SmallShow());
  std::vector<std::string> env = kHeadless;
  env.push_back(std::string("QB_HOST_INJECT=CreateSurface=") + GetParam().inject);
  auto result = RunProcess({show, GetParam().mode}, env, 20);
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, std::string("message box: caption \"") + GetParam().caption + "\" text \"\"\n");
}

// Out of memory (0x8007000E) twice: once for video memory, once for system memory.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedSetUpTest,
    ::testing::Values(
        FailedSetUp{"PictureFullScreen", "/s", "call,8007000E,8007000E", "Error initialising lpImage1 surface"},
        FailedSetUp{"TextFullScreen", "/s", "call,call,8007000E,8007000E", "Error initialising lpText1 surface"},
        FailedSetUp{"TextWindowed", "ws", "call,call,call,8007000E,8007000E", "Error initialising lpText1 surface"}),
    [](const ::testing::TestParamInfo<FailedSetUp>& info) { return std::string(info.param.name); });

}  // namespace
