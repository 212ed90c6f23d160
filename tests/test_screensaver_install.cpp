// quillbrook-show install / uninstall on .xscreensaver files as people have them: the rest kept byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tools/show_writer.h"

namespace {

const std::string kTool = std::string(QB_BINARY_DIR) + "/quillbrook-show";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// The lines that are none of the given ones and not the show's own.
std::vector<std::string> OtherLines(const std::string& text, const std::string& show,
                                    const std::vector<std::string>& settings) {
  std::vector<std::string> kept;
  for (const std::string& line : LinesOf(text))
    if (std::find(settings.begin(), settings.end(), line) == settings.end() && line.find(show) == std::string::npos)
      kept.push_back(line);
  return kept;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = testsupport::ScratchDirectory("install");
    ASSERT_FALSE(home.empty());
    settings = home + "/xscreensaver-config";
    mkdir(settings.c_str(), 0755);
    mkdir((home + "/shows").c_str(), 0755);
    show = home + "/shows/holiday-show";
    showwriter::ShowSettings s;
    s.image = {16, 12, 999, 'g'};
    s.message = "Back in five minutes";
    ASSERT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), show, s,
                                      testsupport::EncodeGif(testsupport::MakePicture(16, 12, 8, false))));
    config = home + "/.xscreensaver";
  }

  testsupport::ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    args.push_back("--settings-dir=" + settings);
    return testsupport::RunProcess(args, {"HOME=" + home, "XDG_DATA_HOME"}, 20, home);
  }

  std::string home, settings, show, config;
};

struct Fixture {
  const char* name;
  const char* text;
  std::vector<std::string> settings;  // the mode and selection lines before, then the lines the install adds
};

class InstallFixtureTest : public InstallTest, public ::testing::WithParamInterface<Fixture> {};

TEST_P(InstallFixtureTest, AddsOneLineSelectsItAndTakesItOutAgain) {
  const std::string original = GetParam().text;
  Write(config, original);

  auto installed = Tool({"install", show});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  std::string after = Read(config);
  const std::vector<std::string>& settingLines = GetParam().settings;
  EXPECT_EQ(OtherLines(after, show, settingLines), OtherLines(original, show, settingLines)) << after;
  int showLines = 0;
  for (const std::string& line : LinesOf(after))
    if (line.find(show) != std::string::npos) {
      showLines++;
      EXPECT_EQ(line, "  \"Holiday Show\"  " + show + " --root\t\t\t\t    \\n\\");
    }
  EXPECT_EQ(showLines, 1);
  auto lines = LinesOf(after);
  for (size_t k = 2; k < settingLines.size(); k++)
    EXPECT_NE(std::find(lines.begin(), lines.end(), settingLines[k]), lines.end()) << settingLines[k] << "\n" << after;
  EXPECT_EQ(Read(home + "/.local/share/quillbrook/holiday-show.xscreensaver-before"), original);

  auto again = Tool({"install", show});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Read(config), after) << "a second install changed the file";
  EXPECT_EQ(Read(home + "/.local/share/quillbrook/holiday-show.xscreensaver-before"), original);

  auto removed = Tool({"uninstall", show});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(Read(config), original);
  EXPECT_FALSE(Exists(home + "/.local/share/quillbrook"));
  EXPECT_FALSE(Exists(home + "/.local/share/applications/screensavers"));
  EXPECT_FALSE(Exists(settings + "/holiday-show.xml"));
}

// As XScreenSaver's settings write the file, and as people edit it by hand.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallFixtureTest,
    ::testing::Values(Fixture{"AsTheSettingsWriteIt",
                              "# XScreenSaver Preferences File\n"
                              "# Written by xscreensaver-settings 6.06 for root on Thu Dec 18 13:37:26 2025.\n"
                              "# https://www.jwz.org/xscreensaver/\n\n"
                              "timeout:\t0:10:00\ncycle:\t\t0:10:00\nlock:\t\tFalse\n"
                              "mode:\t\trandom\nselected:\t-1\n"
                              "programs:\t\t\t\t\t\t\t\t      \\\n"
                              "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                              "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                              "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
                              "\n\n"
                              "pointerHysteresis: 10\n",
                              {"mode:\t\trandom", "selected:\t-1", "mode:\t\tone", "selected:\t3"}},
                      Fixture{"OddSpacingAndComments",
                              "! hand-written\r\n"
                              "*mode:   one\n"
                              "  selected :  1   \n"
                              "*programs: \\\n"
                              "  \"Old friend\"   deco   --root \\n\\\n"
                              "    qix -root\\n\\\n"
                              "\n"
                              "# the end, no newline",
                              {"*mode:   one", "  selected :  1   ", "*mode:   one", "  selected :  2"}},
                      Fixture{"NoProgramsList",
                              "timeout: 0:05:00\nfade:\tFalse\n",
                              {"", "", "mode:\t\tone", "selected:\t0", "programs:\t\t\t\t\t\t\t\t      \\"}},
                      Fixture{"SelectionAfterAnother",
                              "mode: one\nselected: 0\nprograms: \\\n  maze --root \\n\\\n\n",
                              {"mode: one", "selected: 0", "mode: one", "selected: 1"}}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

TEST_F(InstallTest, WithoutAFileMakesOneAndTheUninstallRemovesIt) {
  auto installed = Tool({"install", show, "--description", "Back soon."});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_EQ(Read(config), "mode:\t\tone\nselected:\t0\nprograms:\t\t\t\t\t\t\t\t      \\\n  \"Holiday Show\"  " + show +
                              " --root\t\t\t\t    \\n\\\n\n");
  EXPECT_NE(Read(settings + "/holiday-show.xml").find("Back soon."), std::string::npos);
  std::string desktop = Read(home + "/.local/share/applications/screensavers/quillbrook-holiday-show.desktop");
  EXPECT_NE(desktop.find("\nExec=" + show + "\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nComment=Back soon.\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nCategories=Screensaver;\n"), std::string::npos) << desktop;

  auto removed = Tool({"uninstall", show});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_FALSE(Exists(config));
  EXPECT_FALSE(Exists(settings + "/holiday-show.xml"));
}

// A selection the user changed after the install stays as it is; one after the show moves up with its program.
TEST_F(InstallTest, UninstallKeepsASelectionMadeSince) {
  Write(config, "mode: random\nprograms: \\\n  maze --root \\n\\\n\n");
  ASSERT_EQ(Tool({"install", show}).exitCode, 0);
  std::string text = Read(config);
  text.replace(text.find("selected:\t1"), 11, "selected:\t0");
  Write(config, text);
  ASSERT_EQ(Tool({"uninstall", show}).exitCode, 0);
  EXPECT_EQ(Read(config), "mode: one\nselected:\t0\nprograms: \\\n  maze --root \\n\\\n\n");
}

// The name is the user's: in the programs list it stays one quoted word, in the other files one escaped line.
TEST_F(InstallTest, AnUntrustedNameStaysInsideItsField) {
  auto installed = Tool({"install", show, "--name", "Evil \"x\" \\n\\\n$(touch pwned) <b>&", "--description", "a\nb"});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  std::string text = Read(config);
  EXPECT_NE(text.find("  \"Evil 'x' /n/ $(touch pwned) <b>&\"  " + show + " --root"), std::string::npos) << text;
  std::string xml = Read(settings + "/holiday-show.xml");
  EXPECT_NE(xml.find("_label=\"Evil &apos;x&apos; /n/ $(touch pwned) &lt;b&gt;&amp;\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\na b\n"), std::string::npos) << xml;
  std::string desktop = Read(home + "/.local/share/applications/screensavers/quillbrook-holiday-show.desktop");
  EXPECT_NE(desktop.find("\nName=Evil 'x' /n/ $(touch pwned) <b>&\n"), std::string::npos) << desktop;
  EXPECT_FALSE(Exists(home + "/pwned"));
}

struct Refusal {
  const char* name;
  const char* file;  // the show's new file name, or null to keep it
  const char* config;
  const char* says;
};

class InstallRefusalTest : public InstallTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(InstallRefusalTest, WritesNothing) {
  std::string target = show;
  if (GetParam().file) {
    target = home + "/shows/" + GetParam().file;
    ASSERT_EQ(rename(show.c_str(), target.c_str()), 0);
  }
  if (GetParam().config) Write(config, GetParam().config);
  auto result = Tool({"install", target});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
  EXPECT_EQ(Exists(config), GetParam().config != nullptr);
  if (GetParam().config) EXPECT_EQ(Read(config), GetParam().config);
  EXPECT_FALSE(Exists(home + "/.local"));
}

INSTANTIATE_TEST_SUITE_P(Table, InstallRefusalTest,
                         ::testing::Values(Refusal{"BlankInName", "holiday show", nullptr, "rename it"},
                                           Refusal{"ShellCharacterInName", "holiday$(x)", nullptr, "rename it"},
                                           Refusal{"LeadingDash", "-holiday", nullptr, "rename it"},
                                           Refusal{"ProgramsOnOneLine", nullptr, "programs: maze --root\n",
                                                   "one program a line"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(InstallTest, RefusesWhatIsNoLinuxShow) {
  auto bare = Tool({"install", testsupport::PlayerPath()});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_NE(bare.err.find("carries no show"), std::string::npos) << bare.err;
  EXPECT_FALSE(Exists(config));
}

}  // namespace
