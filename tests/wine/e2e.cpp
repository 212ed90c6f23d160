// The Windows player end to end under Wine: what a user sees on the screen and does with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/gif_maker.h"
#include "tests/support/gif_stream.h"
#include "tests/support/paths.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/support/show_picture.h"
#include "tests/support/x_input.h"
#include "tests/wine/session.h"
#include "tests/wine/traces.h"
#include "tools/show_file.h"
#include "tools/show_maker.h"
#include "tools/show_writer.h"

namespace {

using namespace winetest;
using testsupport::Colour;
using testsupport::DistinctPalette;
using testsupport::FindSprites;
using testsupport::FindWindows;
using testsupport::Picture;
using testsupport::PollUntil;
using testsupport::PressUntil;
using testsupport::RowsWith;
using testsupport::RunProcess;
using testsupport::ShowPicture;
using testsupport::SpriteAt;
using testsupport::WaitForNoWindow;
using testsupport::WaitForWindow;
using testsupport::WindowBox;
using testsupport::Xdotool;

const char kSaverTitle[] = "^QuillbrookAnimator$";
const char kAboutTitle[] = "^The QuillbrookAnimator$";
constexpr long kPlayerSize = 53248;  // 0xD000: where show files made for the delivered player put their block

std::string PlayerPath() { return WindowsBuildDirectory() + "/QuillbrookAnimator.scr"; }
std::string DevPlayerPath() { return WindowsBuildDirectory() + "/QuillbrookAnimatorDev.scr"; }

long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

std::string MissingPlayers() {
  std::string missing;
  for (const std::string& path : {PlayerPath(), DevPlayerPath()})
    if (FileSize(path) < 0) missing += " " + path;
  if (missing.empty()) return "";
  return "the Windows players are missing:" + missing +
         " (build them with: cmake --preset windows && cmake --build build/windows, or point "
         "QB_WINDOWS_BUILD_DIR at their directory)";
}

// A value of the Windows build's CMake cache, or fallback when the cache does not hold it.
std::string WindowsBuildSetting(const std::string& name, const std::string& fallback) {
  std::ifstream cache(WindowsBuildDirectory() + "/CMakeCache.txt");
  std::string line;
  while (std::getline(cache, line))
    if (line.rfind(name + ":", 0) == 0 && line.find('=') != std::string::npos) return line.substr(line.find('=') + 1);
  return fallback;
}

// A noisy picture with a see-through stripe of the key index and a marker of its own at (0,0).
constexpr int kKeyIndex = 20;
constexpr int kMarkerIndex = 90;

// The handle of the window whose creation traced marker: the next "NtUserCreateWindowEx hwnd 0x...".
std::string CreatedHandle(const std::string& log, const std::string& marker) {
  size_t at = log.find(marker);
  if (at == std::string::npos) return "";
  size_t created = log.find(kCreatedHandleTrace, at);
  if (created == std::string::npos) return "";
  size_t start = created + strlen(kCreatedHandleTrace);
  size_t end = log.find_first_of(" \r\n", start);
  return log.substr(start, end - start);
}

// The traced extended style and style of the first window whose creation traced marker.
bool TracedStyles(const std::string& log, const std::string& marker, unsigned& exStyle, unsigned& style) {
  size_t at = log.find(marker);
  if (at == std::string::npos) return false;
  size_t ex = log.find("ex=", at), st = log.find("style=", ex == std::string::npos ? at : ex);
  if (ex == std::string::npos || st == std::string::npos) return false;
  exStyle = (unsigned)strtoul(log.c_str() + ex + 3, nullptr, 16);
  style = (unsigned)strtoul(log.c_str() + st + 6, nullptr, 16);
  return true;
}

// The trace of CreateWindowExA: the title (an ANSI text), then the class.
const std::string kSaverWindowTrace = std::string(kCreateWindowTrace) + " \"QuillbrookAnimator\" L\"DEB\"";
constexpr unsigned kTopmost = 0x00000008, kPopup = 0x80000000, kVisible = 0x10000000, kCaption = 0x00C00000,
                   kSysMenu = 0x00080000, kThickFrame = 0x00040000, kMinimizeBox = 0x00020000,
                   kMaximizeBox = 0x00010000;

class WinePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingPlayers();
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string& error = Session::Get().Ready();
    ASSERT_TRUE(error.empty()) << "the Wine set-up failed: " << error;
    scratch_ = testsupport::ScratchDirectory("case");
    ASSERT_FALSE(scratch_.empty());
  }

  std::string CaseName() const {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
  }

  // What a failure message names: the case, the program's state, the last screenshot, the log.
  std::string Where(WineProgram& program) {
    std::string text = "\n  case " + CaseName() + " (" + program.name() + "): " + program.State();
    text += "\n  screenshot: " + (lastShot_.empty() ? std::string("none taken") : lastShot_);
    text += "\n  log: " + program.logPath();
    text += "\n  pointer: " + PointerLocation(Screen());
    return text;
  }

  // One file per case and label in the artifacts: a poll overwrites it, so the last look is what stays.
  std::string ShotPath(const std::string& label) const {
    std::string file;
    for (char c : CaseName() + "-" + label) file += isalnum((unsigned char)c) ? c : '-';
    return Session::Get().artifacts() + "/" + file + ".xwd";
  }

  bool Shot(const std::string& label, Screenshot& shot) {
    std::string error;
    bool ok = testsupport::TakeScreenshot(Screen(), shot, error, ShotPath(label));
    lastShot_ = ok ? shot.path : "failed: " + error;
    return ok;
  }

  // A show file next to nothing else: the player with the block appended at its end.
  std::string MakeShow(const std::string& name, const showwriter::ShowSettings& settings, const Picture& picture) {
    std::string path = scratch_ + "/" + name;
    std::vector<uint8_t> gif = testsupport::EncodeGif(picture);
    EXPECT_FALSE(gif.empty());
    EXPECT_TRUE(showwriter::WriteShow(PlayerPath(), path, settings, gif)) << path;
    // A copy beside the screenshots, to play again by hand when a case fails.
    showwriter::Bytes bytes;
    if (showwriter::ReadFile(path, bytes))
      showwriter::WriteFileAtomically(Session::Get().artifacts() + "/" + name, bytes, 0755);
    return path;
  }

  // Polls screenshots until one satisfies done; the last one stays in shot (and in the artifacts).
  bool WaitForShot(const std::string& label, double seconds, Screenshot& shot,
                   const std::function<bool(const Screenshot&)>& done) {
    bool ok = testsupport::WaitForScreenshot(Screen(), seconds, shot, done, ShotPath(label));
    lastShot_ = shot.path.empty() ? "failed" : shot.path;
    return ok;
  }

  // Polls screenshots until the background colour covers most of the screen: a frame is on it.
  bool WaitForFrame(uint32_t background, double seconds, Screenshot& shot) {
    return WaitForShot("frame", seconds, shot, [&](const Screenshot& s) { return s.Share(background) > 0.5; });
  }

  // Polls screenshots until the whole picture stands somewhere on the screen; the places found.
  std::vector<SpriteAt> WaitForSprites(const std::string& label, const Picture& picture, int keyIndex, double seconds,
                                       Screenshot& shot) {
    std::vector<SpriteAt> sprites;
    WaitForShot(label, seconds, shot, [&](const Screenshot& s) {
      sprites = FindSprites(s, picture, keyIndex);
      return !sprites.empty();
    });
    return sprites;
  }

  // Starts the program, waits for its saver window and a first frame of the show.
  void StartShow(WineProgram& program, uint32_t background) {
    // The last frame of an earlier show stays on the screen until something repaints it; each
    // show has a background of its own (PlayedShow), so a frame of this run can be told apart.
    Screenshot shot;
    ASSERT_TRUE(WaitForShot("before", 10, shot, [&](const Screenshot& s) { return s.Share(background) < 0.5; }))
        << "the screen still shows an earlier show" << Where(program);
    // The pointer near the top-left corner, so that the reference of the first mouse message and
    // the (0,0) the movement rule starts from agree.
    ASSERT_TRUE(PollUntil(
        5,
        [&] {
          return Xdotool(Screen(), {"mousemove", "0", "0"}) && Pointer(origin_) && origin_.x == 0 && origin_.y == 0;
        }))
        << "the pointer does not stay at (0,0)" << Where(program);
    ASSERT_TRUE(program.Start()) << Where(program);
    ASSERT_TRUE(WaitForWindow(Screen(), kSaverTitle, 15)) << "no saver window appeared" << Where(program);
    ASSERT_TRUE(program.WaitForFocus(0, 10)) << "the saver window never took the keyboard focus" << Where(program);
    ASSERT_TRUE(WaitForFrame(background, 10, shot))
        << "the show's background never covered the screen" << Where(program);
    // Where the show found the pointer: the moves of a case are counted from here.
    ASSERT_TRUE(Pointer(origin_)) << Where(program);
  }

  struct Point {
    int x = 0, y = 0;
  };
  static bool Pointer(Point& at) { return testsupport::PointerPosition(Screen(), at.x, at.y); }

  // An xdotool call; a "mousemove" goes to offsets from origin_, pointed into the screen.
  bool Perform(std::vector<std::string> action) {
    if (action.size() == 3 && action[0] == "mousemove") {
      int sx = origin_.x <= 320 ? 1 : -1, sy = origin_.y <= 240 ? 1 : -1;
      action[1] = std::to_string(origin_.x + sx * atoi(action[1].c_str()));
      action[2] = std::to_string(origin_.y + sy * atoi(action[2].c_str()));
    }
    return Xdotool(Screen(), action);
  }

  // Waits until the program shows a message box with this text, on the screen and ready for keys.
  bool WaitForBox(WineProgram& program, const std::string& text, double seconds) {
    size_t at = 0;
    if (!program.WaitForMessageBox(text, seconds, &at) || !program.WaitForFocus(at, seconds)) return false;
    return PollUntil(seconds, [&] {
      for (const std::string& id : FindProgramWindows(program))
        if (!boxes_.count(id)) {
          boxes_.insert(id);
          lastBox_ = id;
          return true;
        }
      return false;
    });
  }

  // Presses a key that moves the focus from one control to the next, until the program traces the
  // move: then the dialog has the keyboard, and the keys after it reach it too.
  bool PressUntilFocusMoves(WineProgram& program, const std::string& key, double seconds) {
    testsupport::Deadline deadline(seconds);
    while (!deadline.Passed()) {
      size_t before = program.Log().size();
      if (!Xdotool(Screen(), {"key", key})) return false;
      if (program.WaitForFocus(before, 1.0)) return true;
    }
    return false;
  }

  // Presses Enter until the message box goes.
  bool CloseBox(WineProgram& program, double seconds) {
    const std::string box = lastBox_;
    return PressUntil(
        Screen(), "Return",
        [&] {
          if (!program.running()) return true;
          std::vector<std::string> ids = FindProgramWindows(program);
          return std::find(ids.begin(), ids.end(), box) == ids.end();
        },
        seconds);
  }

  // Waits for the About dialog on the screen with the keyboard focus in it.
  bool WaitForAbout(WineProgram& program, double seconds, std::string* id = nullptr) {
    return WaitForWindow(Screen(), kAboutTitle, seconds, id) && program.WaitForFocus(0, seconds);
  }

  // A show made of a photo with a red corner and a see-through part, read from its file as the player
  // reads it: played, a whole copy of its picture stands on the screen in the palette's colours with
  // its see-through pixels showing the background, the background covers much of the screen and the
  // red corner (the palette's entry nearest to red) shows; then a key ends the show with 0.
  void ExpectPhotoShowPlays(const std::string& name, const std::string& path) {
    showwriter::Bytes file;
    ASSERT_TRUE(showwriter::ReadFile(path, file)) << "cannot read " << path;
    const showtool::BlockSearch search = showtool::FindShowBlock(file);
    ASSERT_TRUE(search.found) << path << ": no show block (" << search.problem << ")";
    showwriter::BlockFields block;
    ASSERT_TRUE(showwriter::ReadBlock(file, search.offset, block));
    const showwriter::RecordFields& record = block.records[0];
    ASSERT_TRUE(record.dataOffset >= 0 && record.dataLength > 0 &&
                (uint64_t)record.dataOffset + (uint64_t)record.dataLength <= file.size())
        << path << ": the picture lies outside the file";
    showtool::PreparedGif gif;
    std::string error;
    ASSERT_TRUE(showtool::PrepareGif(showwriter::Bytes(file.begin() + record.dataOffset,
                                                       file.begin() + record.dataOffset + record.dataLength),
                                     gif, error))
        << path << ": " << error;
    Picture picture;
    picture.width = gif.picture.width;
    picture.height = gif.picture.height;
    picture.pixels = gif.picture.pixels;
    picture.palette.assign(gif.palette, gif.palette + 768);
    const int key = record.transparentIndex;
    const uint32_t background = Colour(picture.palette, block.settings.backgroundIndex);

    int nearest = 0, best = 1 << 30;
    for (int i = 0; i < 256; i++) {
      const int dr = gif.palette[i * 3] - 230, dg = gif.palette[i * 3 + 1] - 20, db = gif.palette[i * 3 + 2] - 30;
      if (dr * dr + dg * dg + db * db < best) best = dr * dr + dg * dg + db * db, nearest = i;
    }
    const uint32_t red = Colour(picture.palette, nearest);
    const long redPixels = std::count(picture.pixels.begin(), picture.pixels.end(), (uint8_t)nearest);
    const long seeThrough = std::count(picture.pixels.begin(), picture.pixels.end(), (uint8_t)key);
    ASSERT_LT(best, 3 * 30 * 30) << "no entry of the palette is near the red corner";
    ASSERT_GT(redPixels, 0) << "the picture has no red corner";
    ASSERT_GT(seeThrough, 0) << "the picture has no see-through pixel (index " << key << ")";

    WineProgram program(name, path, {"/s"});
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForWindow(Screen(), kSaverTitle, 15)) << "no saver window appeared" << Where(program);
    Screenshot shot;
    double reds = 0;
    size_t copies = 0;
    bool shown = WaitForShot("photo", 10, shot, [&](const Screenshot& s) {
      reds = s.Share(red) * s.width * s.height;
      // The key's entry holds the background's colour, which the see-through part shows.
      copies = FindSprites(s, picture, key, background).size();
      return s.Share(background) > 0.3 && reds >= redPixels && copies > 0;
    });
    EXPECT_TRUE(shown) << "background " << shot.Share(background) << ", " << reds << " red pixels (a corner has "
                       << redPixels << "), " << copies << " whole copies of the " << picture.width << " x "
                       << picture.height << " picture with the background in its see-through part" << Where(program);
    ASSERT_TRUE(program.WaitForFocus(0, 10)) << Where(program);
    ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
    ExpectEndsWithZero(program, 5, "a key press");
  }

  void ExpectEndsWithZero(WineProgram& program, double seconds, const std::string& after) {
    ASSERT_TRUE(program.WaitForExit(seconds))
        << "did not end within " << seconds << " s after " << after << Where(program);
    EXPECT_EQ(program.exitCode(), 0) << Where(program);
    EXPECT_TRUE(WaitForNoWindow(Screen(), kSaverTitle, 5)) << "a saver window is left" << Where(program);
  }

  std::string scratch_;
  std::string lastShot_;
  std::set<std::string> boxes_;  // the X windows of message boxes seen so far
  std::string lastBox_;
  Point origin_;  // the pointer at the show's first frame
};

// ---- The player file itself

TEST(WinePlayerFile, IsExactlyTheBlockOffsetLongAndNeedsOnlySystemDlls) {
  std::string missing = MissingPlayers();
  ASSERT_TRUE(missing.empty()) << missing;
  // winmm.dll: timeBeginPeriod, so that the player's own wait for the refresh can sleep to the millisecond.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "ddraw.dll",
                                        "shell32.dll",  "msvcrt.dll", "winmm.dll"};
  for (const std::string& path : {PlayerPath(), DevPlayerPath()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileSize(path), kPlayerSize);
    ImportTable imports;
    std::string error;
    ASSERT_TRUE(ReadImports(path, imports, error)) << error;
    EXPECT_EQ(imports.fileFormat, "pei-i386");
    EXPECT_EQ(imports.subsystem, "(Windows GUI)");
    for (const std::string& dll : imports.dlls) {
      EXPECT_TRUE(system.count(dll)) << "imports " << dll << ", which is not a system DLL";
      for (const char* runtime : {"libgcc", "libstdc++", "winpthread"})
        EXPECT_EQ(dll.find(runtime), std::string::npos) << "needs the runtime DLL " << dll;
    }
    EXPECT_TRUE(imports.dlls.count("msvcrt.dll")) << "the C runtime is msvcrt, linked dynamically";
  }
}

// ---- Short modes

TEST_F(WinePlayerTest, PreviewEndsAtOnceWithoutAWindow) {
  RunOptions options;
  WineProgram program("preview", PlayerPath(), {"/p", "123"}, options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.WaitForExit(10)) << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  std::string log = program.Log();
  EXPECT_EQ(log.find("L\"DEB\""), std::string::npos) << "a saver window was made" << Where(program);
  EXPECT_EQ(log.find(kMessageBoxTrace), std::string::npos) << "a message box was shown" << Where(program);
}

struct PasswordCase {
  const char* name;
  std::vector<std::string> arguments;
  bool withProvider;         // false: MPR.DLL cannot be loaded
  const char* providerCall;  // what Wine's own provider traces for the call, when it is there
};

class WinePasswordTest : public WinePlayerTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(WinePasswordTest, HandsOverToTheProviderAndEndsSilently) {
  const PasswordCase& c = GetParam();
  RunOptions options;
  options.debugChannels = "-all,+msgbox,+win,fixme+mpr";
  if (!c.withProvider) options.extraDllOverrides = "mpr=";
  WineProgram program(std::string("password ") + c.name, PlayerPath(), c.arguments, options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.WaitForExit(10)) << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  std::string log = program.Log();
  EXPECT_EQ(log.find(kMessageBoxTrace), std::string::npos) << "a message box was shown" << Where(program);
  EXPECT_EQ(log.find("L\"DEB\""), std::string::npos) << "a saver window was made" << Where(program);
  if (c.withProvider)
    EXPECT_NE(log.find(c.providerCall), std::string::npos)
        << "the provider was not called as expected" << Where(program);
  else
    EXPECT_EQ(log.find("PwdChangePasswordA"), std::string::npos) << Where(program);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WinePasswordTest,
    ::testing::Values(
        PasswordCase{"NoProvider", {"/a", "123"}, false, ""},
        PasswordCase{"BlankAndNumber", {"/a", "123"}, true, "PwdChangePasswordA \"SCRSAVE\" 0000007B 0 00000000"},
        PasswordCase{"ColonAndNumber", {"/a:123"}, true, "PwdChangePasswordA \"SCRSAVE\" 0000007B 0 00000000"},
        PasswordCase{"SwitchAlone", {"/a"}, true, "PwdChangePasswordA \"SCRSAVE\" 00000000 0 00000000"}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// ---- Shows the player refuses

TEST_F(WinePlayerTest, SignatureDifferingInOneLettersCaseGivesCorruptHeaderOnly) {
  showwriter::ShowSettings settings;
  settings.signature = "Quillbrookanimator";
  settings.image = {32, 32, 999, 'g'};
  std::string show = MakeShow("bad-signature.scr", settings, ShowPicture(32, 32, DistinctPalette(), 999, 90));
  RunOptions options;
  WineProgram program("bad signature", show, {"/s"}, options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitForBox(program, "corrupt header", 15)) << "no \"corrupt header\" box" << Where(program);
  EXPECT_TRUE(program.running()) << "ended before the box was closed" << Where(program);
  ASSERT_TRUE(CloseBox(program, 10)) << "the box did not close on Enter" << Where(program);
  ASSERT_TRUE(program.WaitForExit(10)) << "did not end after the box" << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  std::string log = program.Log();
  EXPECT_EQ(log.find("error opening file"), std::string::npos) << Where(program);
  EXPECT_EQ(log.find("L\"DEB\""), std::string::npos) << "a saver window was made" << Where(program);
  EXPECT_EQ(log.find(kMessageBoxTrace), log.rfind(kMessageBoxTrace)) << "more than one box" << Where(program);
}

TEST_F(WinePlayerTest, DataFileBuildWithoutDataFileGivesTwoBoxes) {
  std::string player = scratch_ + "/QuillbrookAnimatorDev.scr";
  showwriter::Bytes bytes;
  ASSERT_TRUE(showwriter::ReadFile(DevPlayerPath(), bytes));
  ASSERT_TRUE(showwriter::WriteFileAtomically(player, bytes, 0755));
  RunOptions options;
  WineProgram program("data-file build without file.dat", player, {"/s"}, options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitForBox(program, "error opening file", 15)) << "no \"error opening file\" box" << Where(program);
  EXPECT_EQ(program.Log().find("corrupt header"), std::string::npos) << "both boxes at once" << Where(program);
  ASSERT_TRUE(CloseBox(program, 10)) << "the first box did not close on Enter" << Where(program);
  ASSERT_TRUE(WaitForBox(program, "corrupt header", 10))
      << "no \"corrupt header\" box after the first" << Where(program);
  ASSERT_TRUE(CloseBox(program, 10)) << "the second box did not close on Enter" << Where(program);
  ASSERT_TRUE(program.WaitForExit(10)) << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  EXPECT_EQ(program.Log().find("L\"DEB\""), std::string::npos) << "a saver window was made" << Where(program);
}

// ---- The About dialog

std::string SitePage() { return WindowsBuildSetting("QB_SITE_PAGE", QB_SITE_PAGE); }
std::string SiteAddress() { return WindowsBuildSetting("QB_SITE_ADDRESS", QB_SITE_ADDRESS); }

TEST_F(WinePlayerTest, AboutDialogEndsOnEscWithZero) {
  RunOptions options;
  options.debugChannels = "-all,+msgbox,+win,+dialog";
  WineProgram program("about /c", PlayerPath(), {"/c"}, options);
  ASSERT_TRUE(program.Start());
  std::string id;
  ASSERT_TRUE(WaitForAbout(program, 15, &id)) << "no About dialog with the focus" << Where(program);
  WindowBox box;
  ASSERT_TRUE(testsupport::WindowGeometry(Screen(), id, box));
  EXPECT_EQ(box.x, 0) << "the dialog opens at the screen's top-left corner" << Where(program);
  EXPECT_EQ(box.y, 0) << Where(program);
  Screenshot shot;
  Shot("open", shot);

  std::string log = program.Log();
  const std::string text =
      "This Screen Saver was created using\\n\\nThe QuillbrookAnimator\\n\\n"
      "Make your own screen savers on-line\\n\\n" +
      SiteAddress();
  for (const std::string& control :
       {std::string("L\"Button\" L\"OK\" 1, 36, 78, 50, 14,"), "L\"Static\" L\"" + text + "\" 65535, 13, 7, 167, 56,",
        std::string("L\"Button\" L\"Visit Site\" 1000, 105, 78, 50, 14,")})
    EXPECT_NE(log.find(control), std::string::npos) << "no control " << control << Where(program);
  EXPECT_NE(log.find(kDialogCaptionTrace + std::string("The QuillbrookAnimator\"")), std::string::npos)
      << Where(program);

  // A traced move of the focus: the keys after it reach the dialog. Esc (IDCANCEL) ends it as OK does.
  ASSERT_TRUE(PressUntilFocusMoves(program, "Tab", 10)) << "the dialog never took the keyboard" << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "Escape"}));
  ASSERT_TRUE(program.WaitForExit(5)) << "Esc did not end the program" << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  EXPECT_TRUE(WaitForNoWindow(Screen(), kAboutTitle, 5)) << Where(program);
}

class WineConfigureTest : public WinePlayerTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(WineConfigureTest, ShowsTheAboutDialog) {
  std::string label = "configure";
  for (const std::string& a : GetParam()) label += " " + a;
  WineProgram program(label, PlayerPath(), GetParam());
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitForAbout(program, 15)) << "no About dialog with the focus" << Where(program);
  ASSERT_TRUE(PressUntil(
      Screen(), "Return", [&] { return !program.running(); }, 10))
      << "Enter (OK) did not end it" << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
}

std::string ConfigureCaseName(const ::testing::TestParamInfo<std::vector<std::string>>& info) {
  static const char* const names[] = {"NoSwitch", "ConfigureWithNumber", "UpperCaseP", "Unknown"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Modes, WineConfigureTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/c:123"},
                                           std::vector<std::string>{"/P"}, std::vector<std::string>{"/x"}),
                         ConfigureCaseName);

TEST_F(WinePlayerTest, VisitSiteHandsThePageToTheBrowserStaysOpenAndLeavesEnterToOk) {
  std::remove(Session::Get().browserLog().c_str());
  WineProgram program("about visit site", PlayerPath(), {"/c"});
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitForAbout(program, 15)) << "no About dialog with the focus" << Where(program);
  // The tab order is OK, then Visit Site; Space presses the button that has the focus.
  ASSERT_TRUE(PressUntilFocusMoves(program, "Tab", 10)) << "the dialog never took the keyboard" << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "space"}));
  const std::string once = "argc=1\narg=" + SitePage() + "\n";
  auto browserLog = [] {
    std::ifstream in(Session::Get().browserLog());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  PollUntil(10, [&] { return browserLog() == once; });
  EXPECT_EQ(browserLog(), once) << "the browser was not handed the page as one argument" << Where(program);
  EXPECT_TRUE(program.running()) << Where(program);
  EXPECT_FALSE(FindWindows(Screen(), kAboutTitle).empty()) << "Visit Site closed the dialog" << Where(program);

  // Again: each press opens the page again. The focus went back to OK, so Tab goes to Visit Site.
  ASSERT_TRUE(PressUntilFocusMoves(program, "Tab", 5)) << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "space"}));
  PollUntil(10, [&] { return browserLog() == once + once; });
  EXPECT_EQ(browserLog(), once + once) << Where(program);

  // Enter presses OK, the default button again, not Visit Site.
  ASSERT_TRUE(Xdotool(Screen(), {"key", "Return"}));
  ASSERT_TRUE(program.WaitForExit(5)) << "Enter did not end the program" << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  EXPECT_EQ(browserLog(), once + once) << "Enter opened the page again" << Where(program);
}

// ---- The show

// The show most cases play: three sprites of a 64x48 picture with a see-through stripe, a
// background and a text colour of their own, a banner at the bottom that comes in quickly.
struct PlayedShow {
  std::vector<uint8_t> palette = DistinctPalette();
  Picture picture = ShowPicture(64, 48, palette, kKeyIndex, kMarkerIndex);
  showwriter::ShowSettings settings;
  PlayedShow() {
    settings.image = {picture.width, picture.height, kKeyIndex, 'g'};
    settings.spriteCount = 3;
    settings.collisionOn = 1;
    settings.scrollSpeed = 8;
    settings.fontFace = 1;
    settings.fontHeight = 40;
    settings.textPlace = 3;
    settings.fixedBackground = 1;
    // A background of its own for each show of the run (see StartShow).
    static int shows = 0;
    settings.backgroundIndex = (uint8_t)(200 + shows++ % 8);
    settings.textColorIndex = 230;
    settings.message = "QUILLBROOK WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  }
  uint32_t background() const { return Colour(palette, settings.backgroundIndex); }
  uint32_t text() const { return Colour(palette, settings.textColorIndex); }
};

TEST_F(WinePlayerTest, ShowPlaysInTheTopmostSaverWindow) {
  PlayedShow show;
  std::string path = MakeShow("show.scr", show.settings, show.picture);
  RunOptions options;
  WineProgram program("show /s", path, {"/s"}, options);
  ASSERT_TRUE(program.Start());
  std::string id;
  ASSERT_TRUE(WaitForWindow(Screen(), kSaverTitle, 15, &id)) << "no saver window appeared" << Where(program);
  ASSERT_TRUE(program.WaitForFocus(0, 10)) << "the saver window never took the keyboard focus" << Where(program);
  WindowBox box;
  ASSERT_TRUE(testsupport::WindowGeometry(Screen(), id, box)) << Where(program);
  EXPECT_EQ(std::vector<int>({box.x, box.y, box.width, box.height}), std::vector<int>({0, 0, 640, 480}))
      << Where(program);
  unsigned exStyle = 0, style = 0;
  ASSERT_TRUE(TracedStyles(program.Log(), kSaverWindowTrace, exStyle, style))
      << "no window of class \"DEB\" titled \"QuillbrookAnimator\" was made" << Where(program);
  EXPECT_TRUE(exStyle & kTopmost) << "not topmost" << Where(program);
  EXPECT_EQ(style & (kPopup | kVisible | kCaption), kPopup | kVisible) << Where(program);

  // Polls until one screenshot shows everything at once: background, a whole sprite, the banner.
  Screenshot shot;
  std::vector<SpriteAt> sprites;
  std::pair<int, int> textRows{-1, -1};
  double background = 0;
  WaitForShot("show", 10, shot, [&](const Screenshot& s) {
    background = s.Share(show.background());
    sprites = FindSprites(s, show.picture, kKeyIndex);
    textRows = RowsWith(s, show.text());
    return background > 0.5 && !sprites.empty() && textRows.first >= 0;
  });
  EXPECT_GT(background, 0.5) << "the background colour does not cover most of the screen" << Where(program);
  EXPECT_FALSE(sprites.empty()) << "no whole sprite of the picture on the screen" << Where(program);
  // A cell of about 40 rows at the bottom: the text's colour only in the bottom strip.
  EXPECT_GE(textRows.first, 480 - 44) << "the banner's colour above the bottom strip" << Where(program);
  EXPECT_NE(textRows.first, -1) << "no banner in the bottom strip" << Where(program);

  // A moment later the sprites stand elsewhere.
  std::set<SpriteAt> before(sprites.begin(), sprites.end());
  Screenshot later;
  bool moved = WaitForShot("later", 5, later, [&](const Screenshot& s) {
    for (const SpriteAt& at : FindSprites(s, show.picture, kKeyIndex))
      if (!before.count(at)) return true;
    return false;
  });
  EXPECT_TRUE(moved) << "the sprites did not move" << Where(program);

  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 5, "a key press");
}

// The widest and tallest picture the header takes: drawn whole from its first frames, not refused
// for passing the screen's right edge.
TEST_F(WinePlayerTest, WidestPictureIsDrawnWholeOnTheScreen) {
  PlayedShow show;
  show.picture = ShowPicture(619, 479, show.palette, kKeyIndex, kMarkerIndex);
  show.settings.image = {619, 479, kKeyIndex, 'g'};
  show.settings.spriteCount = 1;
  show.settings.message = "";
  std::string path = MakeShow("widest.scr", show.settings, show.picture);
  WineProgram program("widest picture", path, {"/s"});
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitForWindow(Screen(), kSaverTitle, 15)) << "no saver window appeared" << Where(program);
  Screenshot shot;
  std::vector<SpriteAt> sprites = WaitForSprites("widest", show.picture, kKeyIndex, 10, shot);
  ASSERT_FALSE(sprites.empty()) << "the 619 x 479 picture is not whole on the screen" << Where(program);
  EXPECT_LE(sprites[0].x + 619, 640) << Where(program);
  EXPECT_GT(shot.Share(show.background()), 0.0) << "the background does not show beside it" << Where(program);
  ASSERT_TRUE(program.WaitForFocus(0, 10)) << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 5, "a key press");
}

// A photo made into a show by the show tool's maker, which the page's maker is compiled from (the
// browser tests hold the page's downloads to pack's bytes): the picture, scaled and reduced to 256 colours
// with a see-through hole, moves on the Wine screen over the chosen background.
TEST_F(WinePlayerTest, ShowMadeOfAPhotoByTheMakerPlays) {
  showtool::MakerPicture photo;
  photo.kind = "PNG";
  photo.name = "photo.png";
  showtool::RgbaPicture& p = photo.picture;
  p.width = p.sourceWidth = 600;
  p.height = p.sourceHeight = 800;
  p.hasAlpha = true;
  p.rgba.resize((size_t)p.width * p.height * 4);
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      uint8_t* at = &p.rgba[((size_t)y * p.width + x) * 4];
      const bool red = x >= p.width - 80 && y < 80;
      const double d = std::hypot(x - 250.0, y - 500.0);
      at[0] = red ? 230 : 20;
      at[1] = red ? 20 : (uint8_t)(150 + x % 80);
      at[2] = red ? 30 : (uint8_t)(40 + y % 150);
      at[3] = d < 100 ? 0 : d < 130 ? (uint8_t)((d - 100) * 8.5) : 255;
    }
  }
  showtool::PackOptions options;
  options.message = "Made of a photo";
  options.sprites = "2";
  options.background = "#000040";
  showtool::MadeShow made;
  std::string error;
  ASSERT_TRUE(showtool::MakeShow(options, std::move(photo), kPlayerSize, made, error)) << error;
  showwriter::Bytes file;
  ASSERT_TRUE(showwriter::ReadFile(PlayerPath(), file));
  ASSERT_EQ((long)file.size(), kPlayerSize);
  file.insert(file.end(), made.block.begin(), made.block.end());
  const std::string path = scratch_ + "/photo.scr";
  ASSERT_TRUE(showwriter::WriteFileAtomically(path, file, 0755));
  showwriter::WriteFileAtomically(Session::Get().artifacts() + "/photo.scr", file, 0755);

  const uint8_t* background = &made.palette[made.settings.backgroundIndex * 3];
  ASSERT_EQ((uint32_t)background[0] << 16 | (uint32_t)background[1] << 8 | background[2], 0x000040u);
  ExpectPhotoShowPlays("photo show", path);
}

// The browser tests' maker downloads a show made of a photo (a red corner, a see-through hole) and
// keeps it where QB_MAKER_DOWNLOAD says; this case plays that very file. It runs in the browser pass,
// after the maker test, and is left out of the suite's own run.
TEST_F(WinePlayerTest, ShowDownloadedFromTheMakerPlays) {
  const char* path = getenv("QB_MAKER_DOWNLOAD");
  ASSERT_TRUE(path && *path) << "QB_MAKER_DOWNLOAD names no file: the browser tests' maker case keeps it";
  ExpectPhotoShowPlays("downloaded show", path);
}

// The leftmost column where a colour shows in rows [top, bottom), or -1.
int LeftmostWith(const Screenshot& shot, uint32_t colour, int top, int bottom) {
  int left = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, shot.height); y++)
    for (int x = 0; x < shot.width && (left < 0 || x < left); x++)
      if (shot.At(x, y) == colour) left = x;
  return left;
}

// The show's pace, from the banner: a one-letter message moving one pixel a frame, seen in two
// screenshots some seconds apart. Neither the flip nor the windowed copy waits for a retrace under
// Wine, so the player keeps the pace itself: about 60 frames a second (the screen's rate here).
class WinePaceTest : public WinePlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WinePaceTest, ShowKeepsToTheDisplaysPace) {
  PlayedShow show;
  show.settings.scrollSpeed = 1;
  show.settings.textPlace = 1;
  show.settings.message = "I";
  std::string path = MakeShow("pace.scr", show.settings, show.picture);
  WineProgram program(std::string("pace ") + GetParam(), path, {GetParam()});
  StartShow(program, show.background());
  if (HasFatalFailure()) return;
  // One screenshot, taken at some moment between the start and the end of the xwd call.
  auto seconds = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  auto look = [&](const std::string& label, double& earliest, double& latest) {
    Screenshot shot;
    earliest = seconds();
    bool ok = Shot(label, shot);
    latest = seconds();
    return ok ? LeftmostWith(shot, show.text(), 0, shot.height) : -1;
  };
  double first0 = 0, last0 = 0, first1 = 0, last1 = 0;
  int x0 = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!(x0 >= 400) && std::chrono::steady_clock::now() < deadline) x0 = look("pace-first", first0, last0);
  ASSERT_GE(x0, 400) << "no banner letter near the right edge" << Where(program);
  program.KeepsRunning(3.0);
  int x1 = look("pace-second", first1, last1);
  ASSERT_GE(x1, 0) << "no banner letter in the second screenshot" << Where(program);
  // The rate within the bounds that the screenshots' moments allow (a loaded machine widens them).
  double lowest = (x0 - x1) / (last1 - first0), highest = (x0 - x1) / (first1 - last0);
  EXPECT_GE(highest, 55.0) << x0 << " -> " << x1 << ": at most " << highest << " frames a second" << Where(program);
  EXPECT_LE(lowest, 65.0) << x0 << " -> " << x1 << ": at least " << lowest << " frames a second" << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 5, "a key press");
}

INSTANTIATE_TEST_SUITE_P(Variants, WinePaceTest, ::testing::Values("/s", "ws"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == '/' ? "FullScreen" : "Windowed");
                         });

// ---- Input

struct InputCase {
  const char* name;
  std::vector<std::vector<std::string>> actions;  // xdotool calls; moves count from the pointer's start
};

class WineEndingInputTest : public WinePlayerTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(WineEndingInputTest, EndsTheShowWithinASecond) {
  PlayedShow show;
  std::string path = MakeShow("input.scr", show.settings, show.picture);
  WineProgram program(std::string("input ") + GetParam().name, path, {"/s"});
  StartShow(program, show.background());
  if (HasFatalFailure()) return;
  for (const auto& action : GetParam().actions) ASSERT_TRUE(Perform(action));
  ExpectEndsWithZero(program, 1.0, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Input, WineEndingInputTest,
    ::testing::Values(InputCase{"MouseJump11Right", {{"mousemove", "11", "0"}}},
                      InputCase{"MouseJump11Down", {{"mousemove", "0", "11"}}},
                      InputCase{"MouseStep10ThenJump11", {{"mousemove", "10", "0"}, {"mousemove", "21", "0"}}},
                      InputCase{"KeyA", {{"key", "a"}}}, InputCase{"ShiftKey", {{"key", "Shift_L"}}},
                      InputCase{"LeftClick", {{"click", "1"}}}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST_F(WinePlayerTest, SmallStepsAndOtherButtonsLeaveTheShowRunning) {
  PlayedShow show;
  std::string path = MakeShow("input.scr", show.settings, show.picture);
  WineProgram program("input that does not end the show", path, {"/s"});
  StartShow(program, show.background());
  if (HasFatalFailure()) return;
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> steps = {
      {"a 10-pixel step right", {{"mousemove", "10", "0"}}},
      {"a 10-pixel step down", {{"mousemove", "10", "10"}}},
      {"a diagonal step of 10 by 10", {{"mousemove", "20", "20"}}},
      {"a right click", {{"click", "3"}}},
      {"a middle click", {{"click", "2"}}},
  };
  std::vector<std::vector<std::string>> slow;
  for (int x = 21; x <= 60; x++) slow.push_back({"mousemove", std::to_string(x), "20"});
  steps.push_back({"a slow movement of 40 pixels", slow});
  for (const auto& step : steps) {
    for (const auto& action : step.second) ASSERT_TRUE(Perform(action));
    ASSERT_TRUE(program.KeepsRunning(0.6)) << step.first << " ended the show" << Where(program);
  }
  EXPECT_FALSE(FindWindows(Screen(), kSaverTitle).empty()) << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 1.0, "a key press");
}

// The bounding box of a colour on the screen: left, top, right, bottom (exclusive); left -1 when it
// does not show.
std::vector<int> BoxOf(const Screenshot& shot, uint32_t colour) {
  std::vector<int> box = {-1, -1, -1, -1};
  for (int y = 0; y < shot.height; y++)
    for (int x = 0; x < shot.width; x++) {
      if (shot.At(x, y) != colour) continue;
      if (box[0] < 0 || x < box[0]) box[0] = x;
      if (box[1] < 0) box[1] = y;
      box[2] = std::max(box[2], x + 1);
      box[3] = y + 1;
    }
  return box;
}

// The size CreateWindowExA was given, from the trace of the window whose creation traced marker.
bool TracedSize(const std::string& log, const std::string& marker, int& width, int& height) {
  size_t at = log.find(marker);
  if (at == std::string::npos) return false;
  size_t style = log.find("style=", at);
  if (style == std::string::npos) return false;
  int x = 0, y = 0;
  return sscanf(log.c_str() + style, "style=%*x %d,%d %dx%d", &x, &y, &width, &height) == 4;
}

// The windowed variant on a 24-bit desktop: the show, colour for colour, in a captioned window whose
// client area is 640 x 480; moved, it goes along and leaves the desktop around it alone.
TEST_F(WinePlayerTest, WindowedVariantShowsTheShowInsideItsWindow) {
  PlayedShow show;
  show.settings.textPlace = 1;
  std::string path = MakeShow("windowed.scr", show.settings, show.picture);
  RunOptions options;
  WineProgram program("windowed ws", path, {"ws"}, options);
  ASSERT_TRUE(program.Start());
  std::string id;
  ASSERT_TRUE(WaitForWindow(Screen(), kSaverTitle, 15, &id)) << "no saver window appeared" << Where(program);
  ASSERT_TRUE(program.WaitForFocus(0, 10)) << "the saver window never took the keyboard focus" << Where(program);
  unsigned exStyle = 0, style = 0;
  ASSERT_TRUE(TracedStyles(program.Log(), kSaverWindowTrace, exStyle, style)) << Where(program);
  EXPECT_TRUE(exStyle & kTopmost) << Where(program);
  unsigned windowed = kVisible | kCaption | kSysMenu | kThickFrame | kMinimizeBox;
  EXPECT_EQ(style & (windowed | kMaximizeBox | kPopup), windowed) << Where(program);
  int outerWidth = 0, outerHeight = 0;
  ASSERT_TRUE(TracedSize(program.Log(), kSaverWindowTrace, outerWidth, outerHeight)) << Where(program);

  // Polls until the client area shows the background (its box starts where the client area does)
  // and a whole sprite stands in it, at (left, top) from the window's corner (x, y).
  auto showsInside = [&](int x, int y, const std::string& label, std::vector<int>& client) {
    Screenshot shot;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      if (!Shot(label, shot)) continue;
      client = BoxOf(shot, show.background());
      if (client[0] <= x || client[1] <= y) continue;
      for (const SpriteAt& s : FindSprites(shot, show.picture, kKeyIndex))
        if (s.x >= client[0] && s.y >= client[1]) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  };
  std::vector<int> client;
  ASSERT_TRUE(showsInside(0, 0, "windowed", client))
      << "no whole sprite, colour for colour, inside the window's client area" << Where(program);
  // The frame is as wide on the right as on the left and as deep at the bottom.
  int frame = client[0], top = client[1];
  EXPECT_EQ(outerWidth - 2 * frame, 640) << Where(program);
  EXPECT_EQ(outerHeight - top - frame, 480) << Where(program);

  ASSERT_TRUE(Xdotool(Screen(), {"windowmove", id, "100", "80"})) << Where(program);
  ASSERT_TRUE(showsInside(100, 80, "windowed-moved", client)) << "the show did not go along" << Where(program);
  EXPECT_EQ(client[0], 100 + frame) << Where(program);
  EXPECT_EQ(client[1], 80 + top) << Where(program);
  Screenshot shot;
  ASSERT_TRUE(Shot("windowed-around", shot));
  for (int y = 0; y < shot.height; y++) {
    for (int x = 0; x < shot.width; x++) {
      if (x >= 100 && y >= 80) continue;
      ASSERT_NE(shot.At(x, y), show.background()) << "drawn on the desktop at " << x << ", " << y;
    }
  }
  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 2.0, "a key press");
}

// ---- When the display cannot be set up

TEST_F(WinePlayerTest, WithoutVirtualDesktopTheWindowGoesAndTheProgramEnds) {
  PlayedShow show;
  std::string path = MakeShow("no-desktop.scr", show.settings, show.picture);
  RunOptions options;
  options.desktop = Desktop::None;
  WineProgram program("no virtual desktop", path, {"/s"}, options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(program.WaitForExit(20)) << Where(program);
  EXPECT_EQ(program.exitCode(), 0) << Where(program);
  std::string log = program.Log();
  std::string handle = CreatedHandle(log, kSaverWindowTrace);
  ASSERT_FALSE(handle.empty()) << "no saver window was made" << Where(program);
  EXPECT_NE(log.find(kDestroyWindowTrace + handle + ")"), std::string::npos)
      << "the saver window " << handle << " was not destroyed" << Where(program);
  EXPECT_EQ(log.find(kMessageBoxTrace), std::string::npos) << "a message box was shown" << Where(program);
  EXPECT_TRUE(FindWindows(Screen(), kSaverTitle).empty()) << Where(program);
  EXPECT_FALSE(ProcessWithCommandLineRuns("no-desktop.scr")) << "a process of the run is left" << Where(program);
}

// The commands the README gives for Wine's virtual desktop: the "wine reg add" lines of the first
// code block after the words "virtual desktop", each split at its blanks, single quotes taken away.
std::vector<std::vector<std::string>> ReadmeDesktopCommands() {
  std::ifstream in(std::string(QB_SOURCE_DIR) + "/README.md");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> commands;
  size_t at = text.find("virtual desktop");
  size_t from = at == std::string::npos ? at : text.find("\n```", at);
  size_t to = from == std::string::npos ? from : text.find("\n```", from + 4);
  if (to == std::string::npos) return commands;
  std::istringstream block(text.substr(from + 4, to - from - 4));
  for (std::string line; std::getline(block, line);) {
    if (line.rfind("wine reg add ", 0) != 0) continue;
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : line + " ") {
      if (c == '\'') {
        quoted = !quoted;
      } else if (c == ' ' && !quoted) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    commands.push_back(words);
  }
  return commands;
}

// A prefix without a virtual desktop given one by the README's commands, as they are written there,
// plays the show.
TEST_F(WinePlayerTest, TheReadmesVirtualDesktopCommandsMakeTheShowPlay) {
  std::vector<std::vector<std::string>> commands = ReadmeDesktopCommands();
  ASSERT_FALSE(commands.empty()) << "README.md gives no \"wine reg add\" commands for a virtual desktop";
  RunOptions options;
  options.prefix = scratch_ + "/prefix-readme";
  ASSERT_TRUE(RunProcess({"/bin/cp", "-a", Session::Get().Prefix(Desktop::None), options.prefix}, {}, 120).exited);
  std::vector<std::string> env = Session::Get().WineEnvironment(options);
  for (std::vector<std::string> argv : commands) {
    argv[0] = FindProgram("wine");
    auto result = RunProcess(argv, env, 60);
    ASSERT_TRUE(result.exited && result.exitCode == 0) << argv[3] << ": " << result.err;
  }
  // As the README says: the setting takes effect with a new wineserver.
  RunProcess({FindProgram("wineserver"), "-k"}, env, 30);
  RunProcess({FindProgram("wineserver"), "-w"}, env, 30);

  PlayedShow show;
  std::string path = MakeShow("readme-desktop.scr", show.settings, show.picture);
  {
    WineProgram program("show in the README's desktop", path, {"/s"}, options);
    ASSERT_TRUE(program.Start());
    Screenshot shot;
    EXPECT_TRUE(WaitForShot("show", 30, shot, [&](const Screenshot& s) { return s.Share(show.background()) > 0.5; }))
        << "the show's background never covered the screen" << Where(program);
    ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
    EXPECT_TRUE(program.WaitForExit(10)) << Where(program);
    EXPECT_EQ(program.exitCode(), 0) << Where(program);
  }
  // Everything of the case's prefix ends with its server (its desktop included).
  RunProcess({FindProgram("wineserver"), "-k"}, env, 30);
  RunProcess({FindProgram("wineserver"), "-w"}, env, 30);
}

// ---- Other forms of show files

// The block as show files made for the delivered player carry it: written here byte by byte,
// at 0xD000, with every offset counted from the file's start.
std::vector<uint8_t> DeliveredStyleShow(const std::vector<uint8_t>& player, const std::vector<uint8_t>& gif) {
  std::vector<uint8_t> file = player;
  auto put32 = [&](int32_t v) {
    for (int i = 0; i < 4; i++) file.push_back((uint8_t)((uint32_t)v >> (8 * i)));
  };
  const int32_t block = 0xD000, gifAt = block + 397, end = gifAt + (int32_t)gif.size();
  for (char c : std::string("QuillbrookAnimator")) file.push_back((uint8_t)c);
  put32(3);
  for (int record = 0; record < 5; record++) {
    bool first = record == 0;
    put32(first ? 100 : 0);
    put32(first ? 100 : 0);
    put32(first ? 250 : 999);
    put32(first ? gifAt : end);
    put32(first ? (int32_t)gif.size() : 0);
    file.push_back('g');
  }
  for (uint8_t b : {4, 1, 2, 1, 50, 3, 1, 0, 0, 0, 1, 0, 1, 250}) file.push_back(b);
  std::string message = "Made the old way..";
  for (int i = 0; i < 255; i++) file.push_back(i < (int)message.size() ? (uint8_t)message[i] : 0);
  file.push_back(0);
  file.insert(file.end(), gif.begin(), gif.end());
  return file;
}

class WineDeliveredStyleShowTest : public WinePlayerTest {
 protected:
  // Plays a show written byte by byte around this GIF of the picture and finds a whole sprite of it.
  void ExpectSpriteOfPicture(const std::string& name, const std::vector<uint8_t>& gif, const Picture& picture) {
    std::vector<uint8_t> player;
    ASSERT_TRUE(showwriter::ReadFile(PlayerPath(), player));
    ASSERT_EQ((long)player.size(), kPlayerSize);
    std::string path = scratch_ + "/" + name + ".scr";
    ASSERT_TRUE(showwriter::WriteFileAtomically(path, DeliveredStyleShow(player, gif), 0755));
    WineProgram program(name + " show", path, {"/s"});
    StartShow(program, Colour(picture.palette, 0));
    if (HasFatalFailure()) return;
    Screenshot shot;
    std::vector<SpriteAt> sprites = WaitForSprites(name, picture, 250, 10, shot);
    EXPECT_FALSE(sprites.empty()) << "no whole sprite of the picture on the screen" << Where(program);
    ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
    ExpectEndsWithZero(program, 5, "a key press");
  }
};

TEST_F(WineDeliveredStyleShowTest, ShowMadeForTheDeliveredPlayerPlays) {
  Picture picture = ShowPicture(100, 100, DistinctPalette(), 250, 90);
  ExpectSpriteOfPicture("delivered-style", testsupport::EncodeGif(picture), picture);
}

// A GIF whose data does not begin with a clear code, written as it is: the sprite is the picture
// giflib decodes from it.
TEST_F(WineDeliveredStyleShowTest, GifWithoutLeadingClearCodeShowsAsGiflibDecodesIt) {
  // Entry 0, the background, differs from the show before's: StartShow tells this show's frames by it.
  std::vector<uint8_t> palette = DistinctPalette();
  palette[2] = 128;
  Picture picture = ShowPicture(100, 100, palette, 250, 90);
  std::vector<uint8_t> gif = testsupport::DropLeadingClearCode(testsupport::EncodeGif(picture));
  Picture decoded;
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, decoded));
  ASSERT_EQ(decoded.pixels, picture.pixels);
  ExpectSpriteOfPicture("no-leading-clear", gif, picture);
}

TEST_F(WinePlayerTest, DataFileBuildPlaysTheShowBesideIt) {
  PlayedShow show;
  std::string player = scratch_ + "/QuillbrookAnimatorDev.scr";
  showwriter::Bytes bytes;
  ASSERT_TRUE(showwriter::ReadFile(DevPlayerPath(), bytes));
  ASSERT_TRUE(showwriter::WriteFileAtomically(player, bytes, 0755));
  ASSERT_TRUE(showwriter::WriteDataFile(scratch_ + "/file.dat", show.settings, testsupport::EncodeGif(show.picture)));
  WineProgram program("data-file build with file.dat", player, {"/s"});
  StartShow(program, show.background());
  if (HasFatalFailure()) return;
  Screenshot shot;
  std::vector<SpriteAt> sprites = WaitForSprites("data-file", show.picture, kKeyIndex, 10, shot);
  EXPECT_FALSE(sprites.empty()) << "no whole sprite of the picture on the screen" << Where(program);
  ASSERT_TRUE(Xdotool(Screen(), {"key", "a"}));
  ExpectEndsWithZero(program, 5, "a key press");
}

class SessionEnd : public ::testing::Environment {
 public:
  void TearDown() override { Session::Get().Shutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SessionEnd);
  int result = RUN_ALL_TESTS();
  if (Session::Get().setupSeconds() > 0)
    printf("wine set-up (screen, prefixes, server): %.1f s\n", Session::Get().setupSeconds());
  return result;
}
