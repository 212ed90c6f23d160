// The show tool as the package installs it: the players it came with as default templates, and install /
// uninstall choosing the show that the package's display mode plays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "platform/host/host.h"
#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/test_show_tool_common.h"
#include "tools/show_file.h"
#include "tools/show_writer.h"

namespace {

std::string Read(const std::string& path) {
  const showwriter::Bytes bytes = showtest::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A failed ASSERT in this helper returns from the helper only: the test is marked as failed, but
// the caller carries on.
void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(showtest::WriteBytes(path, showwriter::Bytes(text.begin(), text.end())));
}

// lstat looks at the link itself, so a link whose target is gone still counts as existing. The
// uninstall checks rely on this to see that the link was removed.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  // readlink does not end the text with a zero, so the string is built from the returned length.
  // Anything that is not a link gives -1 and so an empty string.
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, (size_t)n) : "";
}

bool Copy(const std::string& from, const std::string& to, unsigned mode) {
  showwriter::Bytes bytes;
  // Nothing is written when the source cannot be read.
  return showwriter::ReadFile(from, bytes) && showwriter::WriteFileAtomically(to, bytes, mode);
}

// An install's tree in a scratch folder: usr/bin/quillbrook-show, the players in usr/lib/quillbrook and
// (with mode) a display mode in usr/libexec/xscreensaver.
class InstalledToolTest : public ::testing::Test {
 protected:
  // Builds the tree without players or display mode. Each test adds what it needs through
  // InstallPlayers or InstallMode, and the test of the missing players depends on their absence.
  void SetUp() override {
    root = testsupport::ScratchDirectory("installed");
    ASSERT_FALSE(root.empty());
    // mkdir makes one level at a time, so each parent stands before its children in this list.
    for (const char* dir : {"/usr", "/usr/bin", "/usr/lib", "/usr/lib/quillbrook", "/usr/libexec",
                            "/usr/libexec/xscreensaver", "/home", "/home/.config", "/shows"})
      mkdir((root + dir).c_str(), 0755);
    // The tool is run from a copy inside the tree because it looks for its players relative to its
    // own place: from usr/bin it goes to usr/lib/quillbrook under the same root.
    tool = root + "/usr/bin/quillbrook-show";
    ASSERT_TRUE(Copy(showtest::ToolPath(), tool, 0755));
    home = root + "/home";
    const testsupport::Picture picture = testsupport::MakePicture(16, 12, 8, false);
    ASSERT_TRUE(showtest::WriteBytes(root + "/shows/picture.gif", testsupport::EncodeGif(picture)));
  }

  void InstallPlayers() {
    ASSERT_TRUE(Copy(testsupport::PlayerPath(), root + "/usr/lib/quillbrook/QuillbrookAnimator", 0755));
    // The Windows player comes from a separate build and may not be there. It is then left out,
    // and the test that needs it skips that part.
    if (Exists(windowsPlayer)) ASSERT_TRUE(Copy(windowsPlayer, root + "/usr/lib/quillbrook/QuillbrookAnimator.scr", 0644));
  }

  void InstallMode() {
    // mode stays empty until this call. The tests use it afterwards as the command they expect in
    // .xscreensaver.
    mode = root + "/usr/libexec/xscreensaver/quillbrook";
    ASSERT_TRUE(Copy(testsupport::PlayerPath(), mode, 0755));
  }

  // A Linux show in shows/.
  std::string Show(const std::string& name) {
    std::string path = root + "/shows/" + name;
    showwriter::ShowSettings s;
    // The size must match the 16 x 12 GIF below; 999 means no see-through colour.
    s.image = {16, 12, 999, 'g'};
    s.message = "Back soon";
    EXPECT_TRUE(showwriter::WriteShow(testsupport::PlayerPath(), path, s,
                                      testsupport::EncodeGif(testsupport::MakePicture(16, 12, 8, false))));
    return path;
  }

  testsupport::ProcessResult Tool(std::vector<std::string> args) {
    // args is a copy, so putting the program's path in front leaves the caller's list as it was;
    // the loop over the refusals uses its lists again.
    args.insert(args.begin(), tool);
    // HOME points into the scratch tree, so the .xscreensaver and .config that the tests read are
    // not those of the person running them.
    return testsupport::RunProcess(args, {"HOME=" + home, "XDG_DATA_HOME", "XDG_CONFIG_HOME"}, showtest::kToolSeconds,
                                   home);
  }

  std::string root, tool, home, mode;
  const std::string windowsPlayer = std::string(QB_SOURCE_DIR) + "/build/windows/QuillbrookAnimator.scr";
};

TEST_F(InstalledToolTest, PacksOntoThePlayersItCameWith) {
  InstallPlayers();
  auto run = Tool({"pack", "--image", root + "/shows/picture.gif", "-o", root + "/shows/linux-show"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const showwriter::Bytes show = showtest::ReadBytes(root + "/shows/linux-show");
  // No --template was given, so the ELF result shows that the Linux player is the default.
  EXPECT_EQ(showtool::ReadExecutable(show).kind, showtool::ExecutableKind::Elf);
  EXPECT_EQ(showtool::FindShowBlock(show).offset, QB_TEST_SHOW_BLOCK_OFFSET);
  struct stat info;
  ASSERT_EQ(stat((root + "/shows/linux-show").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR) << "a Linux show is a program";

  // GTEST_SKIP returns from the test, so the Linux half comes first and has been checked in full
  // by this point.
  if (!Exists(windowsPlayer)) GTEST_SKIP() << "no Windows player at " << windowsPlayer;
  // Here windows is a keyword that stands for the installed .scr player, not a path.
  run = Tool({"pack", "--template", "windows", "--image", root + "/shows/picture.gif", "-o", root + "/shows/Show.scr"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const showwriter::Bytes scr = showtest::ReadBytes(root + "/shows/Show.scr");
  EXPECT_EQ(showtool::ReadExecutable(scr).kind, showtool::ExecutableKind::Pe);
  EXPECT_EQ(showtool::FindShowBlock(scr).offset, showwriter::kWindowsBlockOffset);
}

TEST_F(InstalledToolTest, WithoutItsPlayersSaysWhereItLookedAndWritesNothing) {
  auto run = Tool({"pack", "--image", root + "/shows/picture.gif", "-o", root + "/shows/show"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quillbrook-show: no Linux player at " + root +
                         "/usr/lib/quillbrook/QuillbrookAnimator (the default template): name one with --template "
                         "PLAYER\n");
  // A failed pack must not leave an output file behind.
  EXPECT_FALSE(Exists(root + "/shows/show"));
  // A file of the keyword's name is named as a file.
  run = Tool({"pack", "--template", "./windows", "--image", root + "/shows/picture.gif", "-o", root + "/shows/show"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quillbrook-show: the template ./windows cannot be read: No such file or directory\n");
}

TEST_F(InstalledToolTest, InstallChoosesTheShowAndUninstallPutsTheModeBack) {
  InstallMode();
  // The tabs, mode random and selected 3 all matter: after the uninstall, the file is compared
  // with this text byte for byte.
  const std::string original = "timeout:\t0:10:00\nmode:\t\trandom\nselected:\t3\nprograms:\t\t\t\t\t\t\t\t      \\\n"
                               "  \"Deco\"  deco -root\t\t\t\t\t    \\n\\\n  maze -root\t\t\t\t    \\n\\\n\n";
  Write(home + "/.xscreensaver", original);
  const std::string holiday = Show("holiday-show"), winter = Show("winter-show");
  const std::string choice = home + "/.config/quillbrook/show";

  auto run = Tool({"install", holiday});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string config = Read(home + "/.xscreensaver");
  // The name in the list is made from the file name, so holiday-show becomes Holiday Show. The
  // command starts the package's display mode and not the show; only the link at choice says which
  // show is played.
  EXPECT_NE(config.find("\n  \"Holiday Show\"  " + mode + " --root\t\t\t\t    \\n\\\n"), std::string::npos) << config;
  // selected counts from 0: Deco is 0, maze is 1 and the added line is 2. Mode one makes
  // xscreensaver play that entry alone.
  EXPECT_NE(config.find("\nmode:\t\tone\nselected:\t2\n"), std::string::npos) << config;
  EXPECT_EQ(LinkTarget(choice), holiday);

  // Another show: the link names it, the mode's line takes its name, nothing else changes.
  run = Tool({"install", winter});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LinkTarget(choice), winter);
  // The file as it stands after the second install is what each refusal below must leave
  // unchanged.
  std::string again = Read(home + "/.xscreensaver");
  EXPECT_EQ(again.find("Holiday"), std::string::npos) << again;
  EXPECT_NE(again.find("\n  \"Winter Show\"  " + mode + " --root"), std::string::npos) << again;

  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  // Four requests that must fail: a description for the packaged mode, a file that is no Linux
  // program, a player without a show, and the uninstall of a show that is not the chosen one. The
  // last names holiday while the link names winter.
  const Refusal refusals[] = {
      {{"install", holiday, "--description", "Mine"},
       "quillbrook-show install: the package's display mode has the package's description; --description is for a "
       "show installed from a source build\n"},
      {{"install", root + "/shows/picture.gif"}, "quillbrook-show install: " + root +
                                                     "/shows/picture.gif is not a Linux show\n"},
      {{"install", testsupport::PlayerPath()}, std::string("quillbrook-show install: ") + testsupport::PlayerPath() +
                                                   " carries no show: pack one onto the player first (quillbrook-show "
                                                   "pack)\n"},
      {{"uninstall", holiday}, "quillbrook-show uninstall: " + holiday + " is not the chosen show: " + choice +
                                   " names " + winter + " (nothing was changed)\n"},
  };
  // The configuration and the link are compared after each refusal, so a failure points to the
  // request that changed something and not to a later one.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.args[0] + " " + r.args[1]);
    run = Tool(r.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, r.message);
    EXPECT_EQ(Read(home + "/.xscreensaver"), again);
    EXPECT_EQ(LinkTarget(choice), winter);
  }

  run = Tool({"uninstall", winter});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Restoring the text means that mode random and selected 3 come back as well, not just that the
  // added line goes.
  EXPECT_EQ(Read(home + "/.xscreensaver"), original);
  EXPECT_FALSE(Exists(choice));
  // The folder made for the link has to go too, not only the link in it.
  EXPECT_FALSE(Exists(home + "/.config/quillbrook"));
  EXPECT_FALSE(Exists(home + "/.local/share/quillbrook"));
  EXPECT_TRUE(Exists(winter)) << "the show is the user's";
}

TEST_F(InstalledToolTest, InstallWithoutAShowPlaysTheDemoAndARefusedStepChangesNothing) {
  InstallMode();
  const std::string holiday = Show("holiday-show");
  const std::string choice = home + "/.config/quillbrook/show";
  ASSERT_EQ(Tool({"install", holiday}).exitCode, 0);
  // Installing without a show takes the earlier choice back: the link to the holiday show is
  // removed and the list entry gets the player's own name.
  auto run = Tool({"install"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(Exists(choice)) << "the demo is played when no show is chosen";
  EXPECT_NE(Read(home + "/.xscreensaver").find("  \"QuillbrookAnimator\"  " + mode + " --root"), std::string::npos);

  // Something else where the link goes: refused before any change.
  const std::string made = Read(home + "/.xscreensaver");
  // The link is gone by now, so this makes a plain file at that path and does not write through a
  // link into the holiday show.
  Write(choice, "a note of the user's");
  // The new name would show up in .xscreensaver if that step ran before the link was checked, so
  // the unchanged file below proves the order.
  run = Tool({"install", holiday, "--name", "Again"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quillbrook-show install: " + choice + " is not a link: it is left as it is\n");
  EXPECT_EQ(Read(choice), "a note of the user's");
  EXPECT_EQ(Read(home + "/.xscreensaver"), made);
}

// Where the display mode finds the chosen show, and what it gives the player when the choice is not a file.
TEST(ChosenShow, OpensTheChoiceOrGivesTheDemo) {
  const std::string home = testsupport::ScratchDirectory("chosen");
  ASSERT_FALSE(home.empty());
  // This path is only handed back as the answer for the demo; the test neither opens nor runs it.
  const std::string own = "/usr/libexec/xscreensaver/quillbrook";
  for (const char* dir : {"/.config", "/.config/quillbrook", "/xdg", "/xdg/quillbrook"})
    mkdir((home + dir).c_str(), 0755);
  Write(home + "/show-file", "the show's bytes");
  mkdir((home + "/a-folder").c_str(), 0755);
  // A fifo without a writer blocks a plain open for reading, so a lookup that opened it that way
  // would hang here and not return the empty string.
  mkfifo((home + "/a-fifo").c_str(), 0644);

  struct Case {
    const char* name;
    const char* target;      // what .config/quillbrook/show links to; nullptr: no link
    bool xdg;                // XDG_CONFIG_HOME names home/xdg, whose link is to the show file
    const char* configHome;  // else XDG_CONFIG_HOME as it is (a relative one is not used)
    const char* expected;    // "own", "" or "file": a /proc/self/fd path that reads the show file
  };
  // A missing link gives the demo, while a link to something that is not a regular file gives an
  // empty string. ConfigHome has a link only under home/xdg, so finding the file shows that
  // XDG_CONFIG_HOME was followed. The relative value xdg must be passed over in favour of
  // home/.config.
  const Case cases[] = {
      {"NoChoice", nullptr, false, nullptr, "own"},
      {"Chosen", "/show-file", false, nullptr, "file"},
      {"RelativeConfigHomeIgnored", "/show-file", false, "xdg", "file"},
      {"ConfigHome", nullptr, true, nullptr, "file"},
      {"Gone", "/no-such-show", false, nullptr, ""},
      {"Folder", "/a-folder", false, nullptr, ""},
      {"Fifo", "/a-fifo", false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = home + "/.config/quillbrook/show", xdgLink = home + "/xdg/quillbrook/show";
    // symlink fails if the name is taken, so the links of the previous case go first. Before the
    // first case there is nothing to remove, and the failed unlink does no harm.
    unlink(link.c_str());
    unlink(xdgLink.c_str());
    if (c.target) ASSERT_EQ(symlink((home + c.target).c_str(), link.c_str()), 0);
    if (c.xdg) ASSERT_EQ(symlink((home + "/show-file").c_str(), xdgLink.c_str()), 0);
    const std::string configHome = c.xdg ? home + "/xdg" : c.configHome ? c.configHome : "";
    // A case without any config home passes a null pointer, as for an unset variable, and not the
    // empty string.
    const std::string got = host::ChosenShow(c.xdg || c.configHome ? configHome.c_str() : nullptr, home.c_str(), own);
    const std::string expected = c.expected;
    if (expected == "file") {
      // rfind with position 0 can match only at the start, so this asks whether the path begins
      // with the prefix.
      ASSERT_EQ(got.rfind("/proc/self/fd/", 0), 0u) << got;
      EXPECT_EQ(Read(got), "the show's bytes");
      // The returned path names a descriptor that ChosenShow left open, and closing it is up to
      // the caller. The number after the prefix is that descriptor: /proc/self/fd/7 closes 7.
      close(atoi(got.c_str() + strlen("/proc/self/fd/")));
    } else {
      EXPECT_EQ(got, expected == "own" ? own : "");
    }
  }
  EXPECT_EQ(host::ChosenShow(nullptr, nullptr, own), own) << "no home: the demo";
}

}  // namespace
