// quillbrook-show install / uninstall on .xscreensaver files as people have them: the rest kept byte for byte.
#include <gtest/gtest.h>
#include <pwd.h>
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

// The tests start the built program as a child process, so they judge it by its exit code, its
// output and the files it leaves, not by calling its functions.
const std::string kTool = std::string(QB_BINARY_DIR) + "/quillbrook-show";

// A file that is missing or cannot be opened reads as "", the same as an empty one, so tests that
// care about the difference ask Exists too. Binary mode keeps \r\n as two bytes, which the byte
// for byte comparisons need.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the tool is started. An existing file is cut to nothing first.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// access follows links, so a link whose target is absent counts as not there. StateOf below looks
// at the link itself.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives 0 when there is no file. The mask drops the file type and keeps the permission bits with
// setuid, setgid and sticky.
unsigned ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// getline drops the \n but leaves a \r at the end of the line. A last line with and without its
// newline gives the same result, so only a comparison of the whole text shows a lost final
// newline.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// The lines that are none of the given ones and not the show's own.
std::vector<std::string> OtherLines(const std::string& text, const std::string& show,
                                    const std::vector<std::string>& settings) {
  // The order is kept, so comparing two results also shows lines that changed places. With no
  // settings given, only lines naming the show are dropped; InstallSequenceTest subtracts the
  // sizes to count those.
  std::vector<std::string> kept;
  for (const std::string& line : LinesOf(text))
    if (std::find(settings.begin(), settings.end(), line) == settings.end() && line.find(show) == std::string::npos)
      kept.push_back(line);
  return kept;
}

// Gives each test a home folder of its own with a settings folder and a finished show in it. Tool
// runs the program against that home, and the tests then read config and the other files directly.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = testsupport::ScratchDirectory("install");
    // With an empty home the paths built below would start at the root folder, so the set-up stops
    // here.
    ASSERT_FALSE(home.empty());
    settings = home + "/xscreensaver-config";
    mkdir(settings.c_str(), 0755);
    mkdir((home + "/shows").c_str(), 0755);
    show = home + "/shows/holiday-show";
    showwriter::ShowSettings s;
    // Width and height repeat the size of the picture encoded below; the show's header and its GIF
    // must agree.
    s.image = {16, 12, 999, 'g'};
    s.message = "Back in five minutes";
    ASSERT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), show, s,
                                      testsupport::EncodeGif(testsupport::MakePicture(16, 12, 8, false))));
    // Only the path is set. The file does not exist until a test writes it or an install makes it,
    // which lets tests cover a home without one.
    config = home + "/.xscreensaver";
  }

  // Puts the program in front and the settings folder behind, so {"install", show} becomes
  // "quillbrook-show install <show> --settings-dir=<settings>". HOME points into the scratch
  // folder, and the tests look for the tool's data under .local/share there.
  testsupport::ProcessResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    args.push_back("--settings-dir=" + settings);
    return testsupport::RunProcess(args, {"HOME=" + home, "XDG_DATA_HOME"}, 20, home);
  }

  // None of the files and folders an install makes is there.
  void ExpectNothingOfOurs() {
    // The backup of the settings file lies in this folder, so its absence shows that the uninstall
    // took the backup away too. The settings file itself is left to the callers, who know what it
    // should contain.
    EXPECT_FALSE(Exists(home + "/.local/share/quillbrook"));
    EXPECT_FALSE(Exists(home + "/.local/share/applications/screensavers"));
    EXPECT_FALSE(Exists(settings + "/holiday-show.xml"));
  }

  // The show's file name matters: holiday-show gives the list entry "Holiday Show" and the names
  // holiday-show.xml and holiday-show.xscreensaver-before.
  std::string home, settings, show, config;
};

struct Fixture {
  const char* name;
  const char* text;
  std::vector<std::string> settings;  // the mode and selection lines before, then the lines the install adds
};

class InstallFixtureTest : public InstallTest, public ::testing::WithParamInterface<Fixture> {};

// One file goes through install, a second install and uninstall. The second install must change
// nothing, and the uninstall must bring back every byte, odd spacing and mixed line ends included.
TEST_P(InstallFixtureTest, AddsOneLineSelectsItAndTakesItOutAgain) {
  const std::string original = GetParam().text;
  Write(config, original);

  auto installed = Tool({"install", show});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  std::string after = Read(config);
  const std::vector<std::string>& settingLines = GetParam().settings;
  // The same lines are taken out of both texts, so what remains must be equal and in the same
  // order. NoProgramsList gives "" for its two old lines, which also leaves out the blank line
  // that closes the newly made list.
  EXPECT_EQ(OtherLines(after, show, settingLines), OtherLines(original, show, settingLines)) << after;
  int showLines = 0;
  for (const std::string& line : LinesOf(after))
    if (line.find(show) != std::string::npos) {
      showLines++;
      // On disk the line ends in a backslash, an n, a backslash and then the real newline. LinesOf
      // has already cut that newline off, so the expected text stops at the last backslash.
      EXPECT_EQ(line, "  \"Holiday Show\"  " + show + " --root\t\t\t\t    \\n\\");
    }
  EXPECT_EQ(showLines, 1);
  auto lines = LinesOf(after);
  // Entries 0 and 1 are the old lines, so the check starts at 2. In AsTheSettingsWriteIt three
  // programs hold the numbers 0 to 2, the ones with a leading dash or "GL:" included; the show is
  // added behind them and must be selected as 3.
  for (size_t k = 2; k < settingLines.size(); k++)
    EXPECT_NE(std::find(lines.begin(), lines.end(), settingLines[k]), lines.end()) << settingLines[k] << "\n" << after;
  EXPECT_EQ(Read(home + "/.local/share/quillbrook/holiday-show.xscreensaver-before"), original);

  auto again = Tool({"install", show});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Read(config), after) << "a second install changed the file";
  // The backup must still be the file from before the first install. Had the second install saved
  // again, it would hold the show's own line.
  EXPECT_EQ(Read(home + "/.local/share/quillbrook/holiday-show.xscreensaver-before"), original);

  auto removed = Tool({"uninstall", show});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(Read(config), original);
  ExpectNothingOfOurs();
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
  // An entry for the desktops' savers that an older install wrote: they listed it but could not run the show.
  const std::string entries = home + "/.local/share/applications/screensavers";
  // mkdir -p makes the whole chain of folders; the mkdir call used in SetUp makes one level only.
  ASSERT_EQ(testsupport::RunProcess({"/bin/mkdir", "-p", entries}).exitCode, 0);
  // This entry carries the X-Written-By line and must go. The entry in
  // LeavesDescriptionsItDidNotWrite lacks it and must stay.
  Write(entries + "/quillbrook-holiday-show.desktop",
        "[Desktop Entry]\nName=Holiday Show\nExec=" + show + "\nX-Written-By=quillbrook-show install\n");
  auto installed = Tool({"install", show, "--description", "Back soon."});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  // With no other programs the show has number 0. The blank line at the end closes the list, as
  // the line before it ends in a backslash that continues it.
  EXPECT_EQ(Read(config), "mode:\t\tone\nselected:\t0\nprograms:\t\t\t\t\t\t\t\t      \\\n  \"Holiday Show\"  " + show +
                              " --root\t\t\t\t    \\n\\\n\n");
  EXPECT_NE(Read(settings + "/holiday-show.xml").find("Back soon."), std::string::npos);
  EXPECT_FALSE(Exists(entries + "/quillbrook-holiday-show.desktop")) << "an entry that never plays the show stayed";

  auto removed = Tool({"uninstall", show});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  // Read gives "" for an absent file as well as for an empty one, so this has to ask Exists: a
  // file the install made must be gone, not just emptied.
  EXPECT_FALSE(Exists(config));
  EXPECT_FALSE(Exists(settings + "/holiday-show.xml"));
}

// A selection the user changed after the install stays on its program: before the show it keeps its number,
// after the show it moves up with its program.
struct SelectionSince {
  const char* name;
  const char* added;     // a line the user added after the show's, or ""
  const char* selected;  // the selection the user made
  const char* after;     // the file after the uninstall
};

class SelectionSinceTest : public InstallTest, public ::testing::WithParamInterface<SelectionSince> {};

TEST_P(SelectionSinceTest, FollowsItsProgram) {
  // The list holds one program, number 0, so the install puts the show at 1 and writes
  // "selected:\t1", the text searched for below.
  Write(config, "mode: random\nprograms: \\\n  maze --root \\n\\\n\n");
  ASSERT_EQ(Tool({"install", show}).exitCode, 0);
  std::string text = Read(config);
  // 11 is the length of "selected:\t1": eight letters, the colon, the tab and the digit. If the
  // install wrote something else, find gives npos and replace throws, which fails the test.
  text.replace(text.find("selected:\t1"), 11, GetParam().selected);
  // One past the newline of the show's line, so an added program comes directly after the show. An
  // empty added text leaves the file as it is here.
  size_t end = text.find('\n', text.find(show)) + 1;
  text.insert(end, GetParam().added);
  Write(config, text);
  auto removed = Tool({"uninstall", show});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  // In AfterTheShow maze is 0, the show 1 and qix 2. The user picks 2, and with the show gone qix
  // is 1, so the file must say 1. In both cases the mode stays "one" instead of going back to
  // random, because the selection is now the user's own.
  EXPECT_EQ(Read(config), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectionSinceTest,
    ::testing::Values(SelectionSince{"BeforeTheShow", "", "selected:\t0",
                                     "mode: one\nselected:\t0\nprograms: \\\n  maze --root \\n\\\n\n"},
                      SelectionSince{"AfterTheShow", "  qix --root \\n\\\n", "selected:\t2",
                                     "mode: one\nselected:\t1\nprograms: \\\n  maze --root \\n\\\n  qix --root "
                                     "\\n\\\n\n"}),
    [](const ::testing::TestParamInfo<SelectionSince>& info) { return std::string(info.param.name); });

// Installs and uninstalls of two shows ("+a" installs the first, "-b" uninstalls the second): every show out
// again, the file is as it was, byte for byte, mode too.
struct Sequence {
  const char* name;
  const char* text;  // the file before, SHOW standing for the first show's path; null: no file
  const char* steps;
  // Set with chmod before the first step and expected after it. NoFileYet has no file to set it
  // on, so its 0 is not used.
  unsigned mode;
  // SHOW is replaced here too. An empty list leaves out this check but not the count of the show's
  // lines.
  std::vector<std::string> whileInstalled;  // lines the file has when both are in
  bool crlf;                                // every line the installs add ends as the file's do
};

class InstallSequenceTest : public InstallTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(InstallSequenceTest, LeavesTheFileAsItWas) {
  const Sequence& q = GetParam();
  std::string other = home + "/shows/other-show";
  // -p keeps the mode, so the copy stays executable like the first show. Its different file name
  // gives it its own entry.
  ASSERT_EQ(testsupport::RunProcess({"/bin/cp", "-p", show, other}).exitCode, 0);
  const std::string original = q.text ? Replaced(q.text, "SHOW", show) : "";
  if (q.text) {
    Write(config, original);
    chmod(config.c_str(), q.mode);
  }
  // How many lines name the first show before any install: 1 in TheUsersOwnLine and
  // TheUsersDisabledLine, 0 in the other cases.
  size_t ownLines = LinesOf(original).size() - OtherLines(original, show, {}).size();
  std::string steps = q.steps;
  // A step is a sign, a letter and a blank, so "+a +b -b -a" is read at 0, 3, 6 and 9. The last
  // step has no blank behind it, hence the test on at + 1.
  for (size_t at = 0; at + 1 < steps.size(); at += 3) {
    const std::string& target = steps[at + 1] == 'a' ? show : other;
    auto result = Tool({steps[at] == '+' ? "install" : "uninstall", target});
    ASSERT_EQ(result.exitCode, 0) << steps.substr(0, at + 2) << ": " << result.err;
    // True for an install directly followed by an uninstall, the moment when all the sequence's
    // shows are in. "+a +b -a +a -b -a" gets here twice, after "+b" and after the second "+a".
    if (at + 3 < steps.size() && steps[at + 3] == '-' && steps[at] == '+') {
      std::string text = Read(config);
      std::vector<std::string> lines = LinesOf(text);
      for (const std::string& line : q.whileInstalled)
        EXPECT_NE(std::find(lines.begin(), lines.end(), Replaced(line, "SHOW", show)), lines.end()) << line << "\n"
                                                                                                    << text;
      // A line of the user's that already names the show must be used instead of adding another.
      // In TheUsersOwnLine the count is 1 before and stays 1; where there was none, the install
      // brings it from 0 to 1.
      EXPECT_EQ(lines.size() - OtherLines(text, show, {}).size(), std::max<size_t>(ownLines, 1)) << text;
      // Once every \r\n pair is taken out, a \n that is left belongs to a line ending in \n alone,
      // which the tool would have added to a CRLF file.
      if (q.crlf) EXPECT_EQ(Replaced(text, "\r\n", "").find('\n'), std::string::npos) << text;
      if (q.text) EXPECT_EQ(ModeOf(config), q.mode);
    }
  }
  // NoFileYet must end without a file, since the first install made it. In the other cases the
  // file was the user's and must still be there.
  ASSERT_EQ(Exists(config), q.text != nullptr);
  if (!q.text) return;
  EXPECT_EQ(Read(config), original);
  EXPECT_EQ(ModeOf(config), q.mode);
  EXPECT_FALSE(Exists(home + "/.local/share/quillbrook"));
}

// Two programs, the second with a leading dash, which still counts. Two added shows therefore get
// 2 and 3, and the one installed last is selected. The setting after the list shows that new lines
// go inside the list and not at the end of the file.
const char kSettingsWritten[] =
    "mode:\t\trandom\nselected:\t-1\nprograms:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n\n\npointerHysteresis: 10\n";

INSTANTIATE_TEST_SUITE_P(
    Table, InstallSequenceTest,
    ::testing::Values(
        Sequence{"FirstInFirstOut", kSettingsWritten, "+a +b -a -b", 0600, {"mode:\t\tone", "selected:\t3"}, false},
        Sequence{"FirstInLastOut", kSettingsWritten, "+a +b -b -a", 0644, {"mode:\t\tone", "selected:\t3"}, false},
        Sequence{"OneOutAndInAgain", kSettingsWritten, "+a +b -a +a -b -a", 0644, {}, false},
        Sequence{"NoFileYet", nullptr, "+a +b -a -b", 0, {"mode:\t\tone", "selected:\t1"}, false},
        Sequence{"TheUsersOwnLine",
                 "mode:\t\trandom\nselected:\t-1\nprograms: \\\n  maze --root \\n\\\n  \"Mine\"  SHOW \\n\\\n\n",
                 "+a -a",
                 0600,
                 {"mode:\t\tone", "selected:\t1", "  \"Mine\"  SHOW \\n\\"},
                 false},
        Sequence{"TheUsersDisabledLine",
                 "mode:\t\trandom\nselected:\t-1\nprograms: \\\n- \"Mine\"  SHOW --root \\n\\\n  maze --root \\n\\\n\n",
                 "+a -a",
                 0644,
                 {"mode:\t\tone", "selected:\t0"},
                 false},
        Sequence{"NoFinalNewline",
                 "timeout: 0:05:00\nfade:\tFalse",
                 "+a +b -b -a",
                 0644,
                 {"fade:\tFalse", "mode:\t\tone"},
                 false},
        Sequence{"ListAtTheEndWithoutNewline",
                 "mode: random\nprograms: \\\n  maze --root \\n\\",
                 "+a -a",
                 0644,
                 {"  maze --root \\n\\", "mode: one"},
                 false},
        Sequence{"Crlf",
                 "mode: random\r\nselected: -1\r\nprograms: \\\r\n  maze --root \\n\\\r\n\r\n",
                 "+a +b -a -b",
                 0644,
                 {},
                 true},
        Sequence{"CrlfWithoutAList", "timeout: 0:05:00\r\n", "+a +b -b -a", 0644, {}, true}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// Installed again with a new name and description: both files say the new ones.
TEST_F(InstallTest, AgainWithANewNameWritesItEverywhere) {
  const std::string original = "mode: random\nprograms: \\\n  maze --root \\n\\\n\n";
  Write(config, original);
  ASSERT_EQ(Tool({"install", show, "--description", "Back soon."}).exitCode, 0);
  // No uninstall comes in between, so the tool has to find its earlier line and description and
  // change them.
  auto again = Tool({"install", show, "--name", "Winter Show", "--description", "Snow again."});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  std::string text = Read(config);
  // The match starts at the maze line, so the renamed entry must stand directly behind it.
  // Together with the search for "Holiday" below, this rules out a second line beside the old one.
  EXPECT_NE(text.find("  maze --root \\n\\\n  \"Winter Show\"  " + show + " --root"), std::string::npos) << text;
  EXPECT_EQ(text.find("Holiday"), std::string::npos) << text;
  std::string xml = Read(settings + "/holiday-show.xml");
  EXPECT_NE(xml.find("_label=\"Winter Show\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\nSnow again.\n"), std::string::npos) << xml;
  ASSERT_EQ(Tool({"uninstall", show}).exitCode, 0);
  // The uninstall goes back to the file from before the first of the two installs, not to its
  // state between them.
  EXPECT_EQ(Read(config), original);
}

// A description or an entry of that name that install did not write is left as it is, by both commands.
TEST_F(InstallTest, LeavesDescriptionsItDidNotWrite) {
  // It has the file name the install would use for its own description, so only its content shows
  // that it is someone else's.
  const std::string xml = "<screensaver name=\"holiday-show\" _label=\"Someone else's\"/>\n";
  const std::string entries = home + "/.local/share/applications/screensavers";
  const std::string desktop = "[Desktop Entry]\nName=Someone else's\n";
  ASSERT_EQ(testsupport::RunProcess({"/bin/mkdir", "-p", entries}).exitCode, 0);
  Write(settings + "/holiday-show.xml", xml);
  Write(entries + "/quillbrook-holiday-show.desktop", desktop);
  auto installed = Tool({"install", show});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  // Finding a foreign description is not a failure: the exit code is 0, the show is still added to
  // the list, and the output says what was left.
  EXPECT_NE(installed.out.find("left " + settings + "/holiday-show.xml alone"), std::string::npos) << installed.out;
  ASSERT_EQ(Tool({"uninstall", show}).exitCode, 0);
  EXPECT_EQ(Read(settings + "/holiday-show.xml"), xml);
  EXPECT_EQ(Read(entries + "/quillbrook-holiday-show.desktop"), desktop);
  EXPECT_FALSE(Exists(config));
}

// The name is the user's: in the programs list it stays one quoted word, in the other files one escaped line.
TEST_F(InstallTest, AnUntrustedNameStaysInsideItsField) {
  auto installed = Tool({"install", show, "--name", "Evil \"x\" \\n\\\n$(touch pwned) <b>&", "--description", "a\nb"});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  std::string text = Read(config);
  EXPECT_NE(text.find("  \"Evil 'x' /n/ $(touch pwned) <b>&\"  " + show + " --root"), std::string::npos) << text;
  std::string xml = Read(settings + "/holiday-show.xml");
  // The same cleaned name, then escaped for XML: the single quotes become &apos; and the angle
  // brackets and ampersand become entities.
  EXPECT_NE(xml.find("_label=\"Evil &apos;x&apos; /n/ $(touch pwned) &lt;b&gt;&amp;\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\na b\n"), std::string::npos) << xml;
  // The file would be here if a shell had run the $(touch pwned) in the name.
  EXPECT_FALSE(Exists(home + "/pwned"));
}

// One reason for the install to say no. A case can move the show, write a settings file and
// prepare the home further; null leaves out that part.
struct Refusal {
  const char* name;
  const char* file;  // the show's new path under shows/, or null to keep it
  const char* config;
  // A part of the error text, so that a refusal for some other reason does not pass.
  const char* says;
  void (*prepare)(const std::string& home);  // what else is in the home before, or null
};

// The file or link ~/.xscreensaver is: its bytes, mode and link target.
std::string StateOf(const std::string& path) {
  // lstat describes a link itself, so even a link to nothing has a state here. The text is read
  // for a regular file only, never through a link.
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "absent";
  char target[4096] = "";
  // readlink writes no ending zero, so its result gives the length. On a regular file it fails
  // with -1 and the target stays empty.
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return std::to_string(info.st_mode) + " " + std::string(target, n > 0 ? (size_t)n : 0) + " " +
         (S_ISREG(info.st_mode) ? Read(path) : "");
}

class InstallRefusalTest : public InstallTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(InstallRefusalTest, WritesNothing) {
  std::string target = show;
  if (GetParam().file) {
    target = home + "/shows/" + GetParam().file;
    // Makes the one folder above the show, as "my shows" needs. For a name directly in shows/ the
    // folder exists already and the call changes nothing.
    mkdir(target.substr(0, target.rfind('/')).c_str(), 0755);
    ASSERT_EQ(rename(show.c_str(), target.c_str()), 0);
  }
  if (GetParam().config) Write(config, GetParam().config);
  // Runs after the settings file is written, because ReadOnlyFile takes away that file's write
  // permission. The state is recorded after this, so these changes are not blamed on the tool.
  if (GetParam().prepare) GetParam().prepare(home);
  std::string before = StateOf(config);
  auto result = Tool({"install", target});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
  EXPECT_EQ(StateOf(config), before);
  // A refusal must come before anything is made: no backup, record or description may be left from
  // an install that stopped halfway.
  ExpectNothingOfOurs();
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallRefusalTest,
    ::testing::Values(
        Refusal{"BlankInName", "holiday show", nullptr, "rename it", nullptr},
        Refusal{"ShellCharacterInName", "holiday$(x)", nullptr, "rename it", nullptr},
        Refusal{"LeadingDash", "-holiday", nullptr, "rename it", nullptr},
        Refusal{"BlankInFolder", "my shows/holiday-show", nullptr, "keep the show in a folder", nullptr},
        Refusal{"ProgramsOnOneLine", nullptr, "programs: maze --root\n", "one program a line", nullptr},
        Refusal{"ReadOnlyFile", nullptr, "mode: random\n", "is read-only",
                [](const std::string& home) { chmod((home + "/.xscreensaver").c_str(), 0444); }},
        Refusal{"LinkToNothing", nullptr, nullptr, "which is not there",
                [](const std::string& home) {
                  // No dotfiles folder is made, so the link leads nowhere. It must still be the
                  // same link after the refusal.
                  ASSERT_EQ(symlink("dotfiles/xscreensaver", (home + "/.xscreensaver").c_str()), 0);
                }},
        // The folder of the backup and the record cannot be made: every folder is checked first.
        Refusal{"DataFolderOnTheWayIsAFile", nullptr, "mode: random\n", "Not a directory",
                [](const std::string& home) {
                  // .local is a real folder but .local/share becomes a plain file, so nothing can
                  // be made below it and the system's answer is "Not a directory".
                  ASSERT_EQ(testsupport::RunProcess({"/bin/mkdir", "-p", home + "/.local"}).exitCode, 0);
                  Write(home + "/.local/share", "");
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// XScreenSaver's folder of descriptions is root's: both commands say the sudo line of that step and do the rest.
TEST_F(InstallTest, SaysTheSudoLineForAFolderThatIsNotTheUsers) {
  const bool root = getuid() == 0;
  if (root && !Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv runs the tool as a user who is not root";
  struct passwd* nobody = getpwnam("nobody");
  if (root) ASSERT_NE(nobody, nullptr);
  // Outside the build tree, which nobody may not reach.
  std::string base = testsupport::SharedDirectory("install-root");
  ASSERT_FALSE(base.empty());
  std::string user = base + "/home", folder = base + "/config", own = user + "/holiday-show";
  mkdir(user.c_str(), 0755);
  // As root, the folder belongs to root and nobody may not write to it. Otherwise the tester owns
  // it, so it has to lose its write permission to act like root's.
  mkdir(folder.c_str(), root ? 0755 : 0555);
  ASSERT_EQ(testsupport::RunProcess({"/bin/cp", "-p", show, own}).exitCode, 0);
  // The colon with no group behind it gives the files to nobody's login group as well. Without the
  // change of owner, nobody could not write to this home.
  if (root) ASSERT_EQ(testsupport::RunProcess({"/bin/chown", "-R", "nobody:", user}).exitCode, 0);
  // Like Tool, but with this test's folders. setpriv goes in front last, so as root the command
  // reads "setpriv ... -- quillbrook-show install ..." and the tool runs as nobody.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    args.push_back("--settings-dir=" + folder);
    if (root)
      args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    return testsupport::RunProcess(args, {"HOME=" + user, "XDG_DATA_HOME"}, 20, base);
  };
  // The description the tool could not put in the settings folder; the sudo line copies it from
  // here.
  const std::string kept = user + "/.local/share/quillbrook/holiday-show.xml";
  auto installed = run({"install", own});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_NE(installed.out.find("\n  sudo install -m 644 " + kept + " " + folder + "/\n"), std::string::npos)
      << installed.out;
  // As the user would run it.
  chmod(folder.c_str(), 0755);
  ASSERT_EQ(testsupport::RunProcess({"/bin/cp", kept, folder + "/holiday-show.xml"}).exitCode, 0);
  // Closed again for a tester who is not root. Otherwise the next runs could write to the folder
  // themselves and would have no sudo line to say.
  if (!root) chmod(folder.c_str(), 0555);
  auto same = run({"install", own});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out.find("  sudo "), std::string::npos) << "nothing is left to do as root\n" << same.out;
  // The new description differs from the copy in the folder, so the step for root is due again.
  auto changed = run({"install", own, "--description", "Snow again."});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_NE(changed.out.find("  sudo install -m 644 "), std::string::npos) << changed.out;

  auto removed = run({"uninstall", own});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_NE(removed.out.find("\n  sudo rm " + folder + "/holiday-show.xml\n"), std::string::npos) << removed.out;
  EXPECT_FALSE(Exists(user + "/.xscreensaver"));
  EXPECT_FALSE(Exists(user + "/.local/share/quillbrook"));
  // A file can be removed only from a folder that is writable, so the permission is given back at
  // the end.
  chmod(folder.c_str(), 0755);
}

// As root, ~/.xscreensaver a link to someone else's file: it is written through, their file keeping its
// owner and mode.
TEST_F(InstallTest, AsRootALinkToAnotherUsersFileStaysTheirs) {
  if (getuid() != 0) GTEST_SKIP() << "only root can write another user's file";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string original = "mode: random\nprograms: \\\n  maze --root \\n\\\n\n";
  std::string theirs = home + "/theirs";
  Write(theirs, original);
  ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
  ASSERT_EQ(symlink(theirs.c_str(), config.c_str()), 0);
  // Replacing the path with a new file would turn the link into a regular file, and replacing the
  // target could change its owner or mode. All of these are looked at, after the install and again
  // after the uninstall.
  auto owned = [&] {
    struct stat link, file;
    return lstat(config.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(theirs.c_str(), &file) == 0 &&
           file.st_uid == nobody->pw_uid && file.st_gid == nobody->pw_gid && (file.st_mode & 07777) == 0640;
  };
  auto installed = Tool({"install", show});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_NE(Read(theirs).find(show), std::string::npos);
  EXPECT_TRUE(owned());
  ASSERT_EQ(Tool({"uninstall", show}).exitCode, 0);
  EXPECT_EQ(Read(theirs), original);
  EXPECT_TRUE(owned());
}

TEST_F(InstallTest, RefusesWhatIsNoLinuxShow) {
  // The bare player is the program WriteShow builds the show from, but without a show in it.
  auto bare = Tool({"install", testsupport::PlayerPath()});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_NE(bare.err.find("carries no show"), std::string::npos) << bare.err;
  EXPECT_FALSE(Exists(config));
}

}  // namespace
