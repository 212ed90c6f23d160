// quillbrook-show pack: the show it writes is read back by the player's own header reader.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/modes.h"
#include "image/gif.h"
#include "platform/host/testing.h"
#include "show/show_block.h"
#include "tests/test_show_tool_common.h"

namespace {

using showtest::Bytes;

// What one packed show must hold. The defaults are what a pack run with --delivered alone gives,
// so a case changes just the fields its options touch. The order of the members matters: the
// EverySetting case assigns a plain brace list, which fills them by position.
struct Expected {
  int spriteCount = 4, collisionOn = 1, scrollSpeed = 2, fontFace = 1, fontHeight = 50, textPlace = 3;
  int fontWeight = 1, italic = 0, fixedBackground = 1, backgroundIndex = 0, textColorIndex = 250;
  // By default this is the same index as the text colour, 250. The value 999 stands for no
  // transparent colour, as in the case with --transparent none.
  int transparentIndex = 250;
  std::string message = "QuillbrookAnimator";
};

struct PackCase {
  const char* name;
  std::vector<std::string> options;
  Expected expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name; without it a
// failure would dump the bytes of the struct.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

// Starts from the defaults and lets the callback alter them. The parameter is a plain function
// pointer, so the lambdas passed in must capture nothing.
Expected With(void (*change)(Expected&)) {
  Expected e;
  change(e);
  return e;
}

// Pairs command-line options with the header fields they must lead to. Between them the rows cover
// switches, values given as a separate word and as --name=value, font names in different letter
// case, and the ends of the numeric ranges.
std::vector<PackCase> PackCases() {
  return {
      {"Defaults", {}, {}},
      {"EverySetting",
       {"--message",    "Hello, brook",  "--sprites",     "20", "--collisions",  "off",      "--speed", "255",
        "--face",       "comic sans ms", "--height",      "1",  "--bold",        "--italic", "--place", "middle",
        "--background", "darkest",       "--text-colour", "7",  "--transparent", "none"},
       With([](Expected& e) { e = {20, 0, 255, 4, 1, 2, 2, 1, 0, 0, 7, 999, "Hello, brook"}; })},
      {"OtherValues",
       {"--sprites=0", "--face=Impact", "--place=top", "--background=255", "--text-color=0", "--transparent=0",
        "--speed", "0", "--height", "255"},
       With([](Expected& e) {
         // Zero is a real value in these fields and must come back as 0, not be taken for an
         // option that was left out. The commas are comma operators, so this is one statement.
         e.spriteCount = 0, e.fontFace = 5, e.textPlace = 1, e.backgroundIndex = 255, e.textColorIndex = 0;
         e.transparentIndex = 0, e.scrollSpeed = 0, e.fontHeight = 255;
       })},
      {"FacesByName", {"--face", "Courier New"}, With([](Expected& e) { e.fontFace = 3; })},
      {"Times", {"--face", "TIMES"}, With([](Expected& e) { e.fontFace = 2; })},
      {"LongestMessage", {"--message", std::string(255, 'm')}, With([](Expected& e) {
         // 255 characters is the longest message; the check on the message compares its full
         // length, so a character lost at the end would show.
         e.message = std::string(255, 'm');
       })},
      {"UnicodeMessage",
       {"--message",
        "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC"
        "5"},
       With([](Expected& e) {
         // The option is UTF-8, but the header holds single Windows-1252 bytes: C3 A9 becomes E9,
         // E2 80 93 becomes 96 and E2 82 AC becomes 80. The 5 stands in a literal of its own
         // because a hex escape takes in every hex digit that follows, so \x80 and 5 together
         // would read as one number.
         e.message =
             "Caf\xE9 \x96 \x80"
             "5";
       })},
      {"EmptyMessage", {"--message", ""}, With([](Expected& e) { e.message = ""; })},
  };
}

class PackTest : public testing::TestWithParam<PackCase> {};

// Runs the tool as a separate process, then loads its output in this process through the player's
// globals: g_dataPath names the file and ReadShowHeader fills g_showHeader. The fields are
// compared with the case, and the layout of the file with the bytes of the player and the GIF.
TEST_P(PackTest, ThePlayerReadsBackEveryField) {
  const PackCase& c = GetParam();
  const std::string dir = testsupport::ScratchDirectory("pack");
  // Width and height differ, so a header with the two swapped would fail.
  testsupport::Picture picture = testsupport::MakePicture(48, 31, 8, true);
  const Bytes gif = testsupport::EncodeGif(picture);
  ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.gif", gif));
  // The delivered block's colours, so that the settings alone decide every field.
  std::vector<std::string> args = {"pack",        "--template",         testsupport::PlayerPath(),
                                   "--image",     dir + "/picture.gif", "-o",
                                   dir + "/show", "--delivered"};
  // The case's options come last, after the arguments that all cases share.
  args.insert(args.end(), c.options.begin(), c.options.end());
  testsupport::ProcessResult run = showtest::RunTool(args);
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::string show = dir + "/show";
  // The strict comparison leaves room for the terminating NUL, and the ASSERT ends the test before
  // strcpy could run past the buffer.
  ASSERT_LT(show.size(), sizeof g_dataPath);
  strcpy(g_dataPath, show.c_str());
  // The header is a global that outlives a test, so it is cleared first; otherwise values left
  // from an earlier case could satisfy the checks below.
  g_showHeader = ShowHeader();
  ASSERT_EQ(ReadShowHeader(), 1);
  const ShowHeader& h = g_showHeader;
  const Expected& e = c.expected;
  const Bytes file = showtest::ReadBytes(show);
  const Bytes player = showtest::ReadBytes(testsupport::PlayerPath());
  // The show block begins right where the player's executable ends, so the template's size must
  // equal the block's offset.
  ASSERT_EQ(player.size(), (size_t)kShowBlockOffset);
  EXPECT_TRUE(std::equal(player.begin(), player.end(), file.begin())) << "the player's own bytes are changed";

  EXPECT_EQ(h.headerWord, 3);
  EXPECT_EQ(h.images[0].width, 48);
  EXPECT_EQ(h.images[0].height, 31);
  EXPECT_EQ(h.images[0].transparentIndex, e.transparentIndex);
  // Offsets count from the start of the file. The picture follows 397 bytes after the start of the
  // block, whatever the message: the cases with an empty message and with 255 characters expect
  // the same number.
  EXPECT_EQ(h.images[0].dataOffset, (LONG)kShowBlockOffset + 397);
  EXPECT_EQ(h.images[0].dataLength, (LONG)gif.size());
  EXPECT_EQ(h.images[0].imageType, 'g');
  // The header has five image records and pack fills the first. The others must be empty pictures
  // without a transparent colour whose data begins at the end of the file with length 0.
  for (int i = 1; i < 5; i++) {
    EXPECT_EQ(h.images[i].width, 0);
    EXPECT_EQ(h.images[i].height, 0);
    EXPECT_EQ(h.images[i].transparentIndex, 999);
    EXPECT_EQ(h.images[i].dataOffset, (LONG)file.size());
    EXPECT_EQ(h.images[i].dataLength, 0);
    EXPECT_EQ(h.images[i].imageType, 'g');
  }
  EXPECT_EQ(h.spriteCount, e.spriteCount);
  EXPECT_EQ(h.collisionOn, e.collisionOn);
  EXPECT_EQ(h.scrollSpeed, e.scrollSpeed);
  EXPECT_EQ(h.fontFace, e.fontFace);
  EXPECT_EQ(h.fontHeight, e.fontHeight);
  EXPECT_EQ(h.textPlace, e.textPlace);
  EXPECT_EQ(h.fontWeight, e.fontWeight);
  EXPECT_EQ(h.italic, e.italic);
  EXPECT_EQ(h.reservedA, 0);
  EXPECT_EQ(h.reservedB, 0);
  EXPECT_EQ(h.fixedBackground, e.fixedBackground);
  EXPECT_EQ(h.backgroundIndex, e.backgroundIndex);
  EXPECT_EQ(h.reservedC, 1);
  EXPECT_EQ(h.textColorIndex, e.textColorIndex);
  // The conversion stops at the first NUL, so this checks the text up to its terminator; for
  // EmptyMessage the first byte must be NUL.
  EXPECT_EQ(std::string(h.message), e.message);
  // A 256-colour GIF in the player's form goes in byte for byte.
  EXPECT_TRUE(std::equal(gif.begin(), gif.end(), file.begin() + h.images[0].dataOffset));
  // Nothing may follow the picture: the size is the player, the 397 bytes before the data, and the
  // GIF.
  EXPECT_EQ(file.size(), (size_t)h.images[0].dataOffset + gif.size());
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, PackTest, testing::ValuesIn(PackCases()),
                         [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(ShowToolPack, TheShowKeepsTheTemplatesModeAndReplacesAnOldShowWhole) {
  const std::string dir = testsupport::ScratchDirectory("pack-mode");
  ASSERT_TRUE(
      showtest::WriteBytes(dir + "/picture.gif", testsupport::EncodeGif(testsupport::MakePicture(9, 9, 8, true))));
  const Bytes player = showtest::ReadBytes(testsupport::PlayerPath());
  ASSERT_TRUE(showtest::WriteBytes(dir + "/player", player));
  // One mebibyte longer than the player. Writing over the start of this file without cutting it
  // would leave its size at oldSize, which the size check below catches.
  const size_t oldSize = player.size() + (1 << 20);
  ASSERT_TRUE(showtest::WriteBytes(dir + "/show", Bytes(oldSize, 0xEE)));  // an old, longer file in the way
  // The second round finds the show of the first in its place, so it also checks that a mode of
  // 0755 left on the output gives way to 0640.
  for (unsigned mode : {0755u, 0640u}) {
    ASSERT_EQ(chmod((dir + "/player").c_str(), mode), 0);
    testsupport::ProcessResult run = showtest::RunTool(
        {"pack", "--template", dir + "/player", "--image", dir + "/picture.gif", "-o", dir + "/show"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat info;
    ASSERT_EQ(stat((dir + "/show").c_str(), &info), 0);
    // st_mode also holds the file type; the mask keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_LT((size_t)info.st_size, oldSize);
  }
  // The exact listing also proves that no temporary file stays behind next to the show.
  EXPECT_EQ(showtest::ListDirectory(dir), (std::vector<std::string>{"picture.gif", "player", "show"}));
}

// As root, -o naming a link to someone else's file: the show is written through, and the file stays theirs,
// owner and mode.
TEST(ShowToolPack, AsRootALinkToAnotherUsersFileStaysTheirs) {
  // The set-up below gives a file to another user with chown, which an ordinary user may not do,
  // so the test is skipped rather than failed.
  if (getuid() != 0) GTEST_SKIP() << "only root can write another user's file";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string dir = testsupport::ScratchDirectory("pack-theirs");
  ASSERT_TRUE(
      showtest::WriteBytes(dir + "/picture.gif", testsupport::EncodeGif(testsupport::MakePicture(9, 9, 8, true))));
  const std::string theirs = dir + "/theirs";
  ASSERT_TRUE(showtest::WriteBytes(theirs, Bytes(100, 'x')));
  ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  // The mode is set after the owner, since chown may clear some mode bits; 0600 is the value
  // expected again at the end.
  ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
  ASSERT_EQ(symlink(theirs.c_str(), (dir + "/link").c_str()), 0);
  testsupport::ProcessResult run = showtest::RunTool(
      {"pack", "--template", testsupport::PlayerPath(), "--image", dir + "/picture.gif", "-o", dir + "/link"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat link, file;
  // lstat describes the link itself, whereas the stat below follows it. Both are needed: a tool
  // that replaced the link with a new file would leave the owner and mode of the target right but
  // fail here.
  ASSERT_EQ(lstat((dir + "/link").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(stat(theirs.c_str(), &file), 0);
  EXPECT_EQ(file.st_uid, nobody->pw_uid);
  EXPECT_EQ(file.st_gid, nobody->pw_gid);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  // The target began with 100 bytes, so a size above the player's shows that the packed show
  // really went through the link.
  EXPECT_GT((size_t)file.st_size, showtest::ReadBytes(testsupport::PlayerPath()).size());
}

TEST(ShowToolPack, AReencodedPictureIsPackedWithItsSizeAndSaysWhy) {
  const std::string dir = testsupport::ScratchDirectory("pack-reencode");
  testsupport::Picture picture = testsupport::MakePicture(30, 20, 4, true);
  // Four bits give a colour table of 16 entries, and the rows are interlaced. The picture
  // therefore cannot go in byte for byte as in ThePlayerReadsBackEveryField.
  ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.gif", testsupport::EncodeGif(picture, {.interlaced = true})));
  testsupport::ProcessResult run = showtest::RunTool({"pack", "--template", testsupport::PlayerPath(), "--image",
                                                      dir + "/picture.gif", "-o", dir + "/show", "--delivered"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The match ends with the first reason, so further reasons may follow it in the output.
  EXPECT_NE(run.out.find("re-encoded for the player because:\n  - its global colour table has 16 entries, not 256"),
            std::string::npos)
      << run.out;
  // The default text colour is index 250, but the source has just the indices 0 to 15. The tool
  // fills that entry with white and says so; the last check of this test finds it in the loaded
  // palette.
  EXPECT_NE(run.err.find("text colour index 250 is one the tool added (#ffffff)"), std::string::npos) << run.err;

  strcpy(g_dataPath, (dir + "/show").c_str());
  ASSERT_EQ(ReadShowHeader(), 1);
  const Bytes file = showtest::ReadBytes(dir + "/show");
  const ImageRecord& r = g_showHeader.images[0];
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 20);
  testsupport::Picture decoded;
  // The data is cut from its offset to the end of the file and decoded by giflib, a decoder
  // independent of the player's. The pixels are compared as indices, so re-encoding must not
  // renumber the colours.
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(Bytes(file.begin() + r.dataOffset, file.end()), decoded));
  EXPECT_EQ(decoded.pixels, picture.pixels);
  EXPECT_EQ((size_t)r.dataOffset + r.dataLength, file.size());
  // And so does the player, with the palette it loads.
  EXPECT_EQ(showtest::DecodeWithPlayer(g_dataPath, r.width, r.height, r.dataOffset, r.dataLength), picture.pixels);
  PALETTEENTRY palette[256] = {};
  EXPECT_EQ(LoadGifPalette(g_dataPath, palette, r.dataOffset), 0);
  // The source palette is a flat list of red, green and blue bytes, so entry i begins at 3 * i;
  // entry 5 is bytes 15 to 17. The 16 original colours must keep their places.
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(palette[i].peRed, picture.palette[3 * i]) << i;
    EXPECT_EQ(palette[i].peGreen, picture.palette[3 * i + 1]) << i;
    EXPECT_EQ(palette[i].peBlue, picture.palette[3 * i + 2]) << i;
  }
  EXPECT_EQ(palette[250].peRed, 255);
}

TEST(ShowToolPack, ColoursThatHideTheMessageAreWarnedAbout) {
  const std::string dir = testsupport::ScratchDirectory("pack-warn");
  testsupport::Picture picture = testsupport::MakePicture(8, 8, 8, true);
  // Copies bytes 0 to 2 of the palette to bytes 27 to 29. The indices 9 and 0 then differ as
  // numbers but look the same, so the tool has to compare colours and not indices to warn.
  for (int c = 0; c < 3; c++) picture.palette[3 * 9 + c] = picture.palette[c];  // index 9 looks like index 0
  ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.gif", testsupport::EncodeGif(picture)));
  testsupport::ProcessResult run =
      showtest::RunTool({"pack", "--template", testsupport::PlayerPath(), "--image", dir + "/picture.gif", "-o",
                         dir + "/show", "--background", "0", "--text-colour", "9", "--speed", "0"});
  // Both problems are warnings: the show is still written and the exit code stays 0.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("is the background's colour (index 0): the message will not be seen"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("with --speed 0 the message never comes into view"), std::string::npos) << run.err;
}

TEST(ShowToolPack, HelpDescribesEachCommand) {
  struct HelpCase {
    std::vector<std::string> args;
    const char* text;
  };
  // The text has to be found somewhere in standard output, not to equal it, so help may grow
  // around these lines. QB_TEST_VERSION must be a string literal, since it is joined to its
  // neighbours at compile time.
  const HelpCase cases[] = {{{"--help"}, "quillbrook-show pack [--template PLAYER] --image PICTURE -o SHOW"},
                            {{"pack", "--help"}, "--transparent T"},
                            {{"info", "--help"}, "Usage: quillbrook-show info SHOW"},
                            {{"import", "-h"}, "Usage: quillbrook-show import OLD-SHOW -o SHOW [--template PLAYER]"},
                            {{"--version"}, "quillbrook-show " QB_TEST_VERSION "\n"}};
  for (const HelpCase& c : cases) {
    testsupport::ProcessResult run = showtest::RunTool(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
  }
}

}  // namespace
