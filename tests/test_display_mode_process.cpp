// The host player started as a display mode, as a process: the framework's arguments run the show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tools/show_writer.h"

namespace {

// Writes one show and runs it as a child process for each row of the table, with the row's
// arguments on the command line and its variable in the environment. A row passes when the process
// ends by itself with exit code 0 and its error output mentions no message box.
struct DisplayModeRun {
  const char* name;
  std::vector<std::string> arguments;
  const char* variable;  // $XSCREENSAVER_WINDOW, null: unset
};

class DisplayModeArgumentsProcessTest : public ::testing::TestWithParam<DisplayModeRun> {};

// Headless, the run ends by itself after three frames; a spoiled own path would say "error opening file".
TEST_P(DisplayModeArgumentsProcessTest, RunsTheShowWithoutAMessage) {
  // Kept between the rows that run in one test process, so the show is written by whichever row
  // comes first, even when a filter picks a single one.
  static std::string show;
  if (show.empty()) {
    std::string dir = testsupport::ScratchDirectory("display-mode");
    showwriter::ShowSettings settings;
    settings.image = {16, 12, 999, 'g'};
    show = dir + "/holiday-show";
    ASSERT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), show, settings,
                                      testsupport::EncodeGif(testsupport::MakePicture(16, 12, 8, false))));
  }
  // The show is itself the program to start, so its path stands first.
  std::vector<std::string> argv = {show};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  // The variable's entry must stay last, as env.back() is what gets replaced. A row without a
  // value leaves the bare name, with no equals sign.
  std::vector<std::string> env = {"QB_HOST_SCREEN=headless", "QB_HOST_FRAMES=3", "XSCREENSAVER_WINDOW"};
  if (GetParam().variable) env.back() = std::string("XSCREENSAVER_WINDOW=") + GetParam().variable;
  auto result = testsupport::RunProcess(argv, env, 20);
  ASSERT_TRUE(result.exited) << "the show did not end after its frames: " << result.err;
  EXPECT_EQ(result.exitCode, 0);
  // Checked apart from the exit code, so that a message fails the row even when the process ends
  // with 0.
  EXPECT_EQ(result.err.find("message box"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayModeArgumentsProcessTest,
                         ::testing::Values(DisplayModeRun{"Root", {"-root"}, nullptr},
                                           DisplayModeRun{"DoubleDashRoot", {"--root"}, nullptr},
                                           DisplayModeRun{"WindowId", {"-window-id", "0x1a00003"}, nullptr},
                                           DisplayModeRun{"WindowIdEquals", {"--window-id=123"}, nullptr},
                                           DisplayModeRun{"VariableAlone", {}, "0x1a00003"},
                                           DisplayModeRun{"VariablePlusRunSwitch", {"/s"}, "0x1a00003"},
                                           DisplayModeRun{"RunSwitchPlusRoot", {"/s", "-root"}, nullptr},
                                           DisplayModeRun{"UnknownExtras", {"/s", "-fps", "--delay", "5"}, nullptr},
                                           DisplayModeRun{"WindowedSwitchWithExtra", {"ws", "extra"}, nullptr}),
                         [](const ::testing::TestParamInfo<DisplayModeRun>& info) {
                           // gtest accepts only letters, digits and underscores here, and each
                           // name must be unique.
                           return std::string(info.param.name);
                         });

}  // namespace
