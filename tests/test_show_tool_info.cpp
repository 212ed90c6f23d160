// quillbrook-show info: every header field, the GIF, and what the player would refuse or limit.
#include <gtest/gtest.h>

#include "show/show_block.h"
#include "tests/test_show_tool_common.h"

namespace {

using showtest::Bytes;

// Appends a block to the test player, runs info on the result and returns what it printed. The
// checks are EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
// Exit code 0 is expected even for shows that info flags as refused or limited, as the flag tests
// below also come through here.
std::string Info(const showwriter::ShowSettings& settings, const Bytes& gif, const std::string& name) {
  const std::string dir = testsupport::ScratchDirectory(name);
  Bytes show = showtest::ReadBytes(testsupport::PlayerPath());
  // The block's data offsets count from the start of the finished file, so the size has to be
  // taken while show still holds the player alone.
  Bytes block = showwriter::BuildBlock(settings, gif, (uint32_t)show.size());
  show.insert(show.end(), block.begin(), block.end());
  EXPECT_TRUE(showtest::WriteBytes(dir + "/show", show));
  testsupport::ProcessResult run = showtest::RunTool({"info", dir + "/show"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

// The delivered block: its settings, a 100 x 100 picture with 256 colours.
showwriter::ShowSettings Delivered() {
  // Only the size and the see-through index are set. The other values that the tests below expect,
  // such as 4 sprites, text colour 250 and background 0, are the defaults of ShowSettings.
  showwriter::ShowSettings settings;
  settings.image.width = settings.image.height = 100;
  settings.image.transparentIndex = 250;
  return settings;
}

TEST(ShowToolInfo, PrintsEveryFieldOfTheDeliveredBlock) {
  testsupport::Picture picture = testsupport::MakePicture(100, 100, 8, false);
  const Bytes gif = testsupport::EncodeGif(picture);
  const std::string out = Info(Delivered(), gif, "info-delivered");
  const std::string offset = std::to_string(kShowBlockOffset);
  // The end of the one GIF is also the end of the file: the block's start, 397 bytes to the
  // picture data, then the GIF. The empty image records point there with a length of 0.
  const std::string end = std::to_string(kShowBlockOffset + 397 + gif.size());
  const std::vector<std::string> lines = {
      "show block at offset " + offset,
      "  signature        \"QuillbrookAnimator\"\n",
      "  headerWord       3\n",
      "  image 0          width 100, height 100, transparentIndex 250, dataOffset " +
          std::to_string(kShowBlockOffset + 397) + ", dataLength " + std::to_string(gif.size()) + ", imageType 'g'\n",
      "  image 1          width 0, height 0, transparentIndex 999, dataOffset " + end +
          ", dataLength 0, imageType 'g'\n",
      "  image 4          width 0, height 0, transparentIndex 999, dataOffset " + end +
          ", dataLength 0, imageType 'g'\n",
      "  spriteCount      4\n",
      "  collisionOn      1 (the sprites push each other away)\n",
      "  scrollSpeed      2 (pixels per frame)\n",
      "  fontFace         1 (Arial)\n",
      "  fontHeight       50\n",
      "  textPlace        3 (bottom)\n",
      "  fontWeight       1 (normal)\n",
      "  italic           0 (upright)\n",
      "  reservedA        0\n",
      "  reservedB        0\n",
      "  fixedBackground  1 (the background is backgroundIndex)\n",
      "  backgroundIndex  0\n",
      "  reservedC        1\n",
      "  textColorIndex   250\n",
      "  message          \"QuillbrookAnimator\" (18 bytes)\n",
      "screen 100 x 100, image 100 x 100 at 0,0, rows in sequence, 256 colours in its global table",
      "the player takes this show as it is\n",
  };
  // Each text is searched for on its own, so their order is not checked. A newline at the end of a
  // text means that nothing more may follow on that line.
  for (const std::string& line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- in ---\n" << out;
  EXPECT_EQ(out.find("REFUSED"), std::string::npos);
  EXPECT_EQ(out.find("LIMITED"), std::string::npos);
}

TEST(ShowToolInfo, ThePaletteListsEachEntryWithItsPixelsAndRole) {
  testsupport::Picture picture = testsupport::MakePicture(10, 6, 8, false);
  // Of the 60 pixels, the first 15 get index 3 and the other 45 keep index 7; these are the two
  // counts looked for below.
  picture.pixels.assign(60, 7);
  for (int i = 0; i < 15; i++) picture.pixels[i] = 3;
  // The palette holds three bytes per entry, so entry 250 starts at byte 750 and should print as
  // #123456. No pixel uses it, but it is both the text colour and the see-through index of the
  // delivered settings, so its line has a count of 0 and both roles.
  picture.palette[3 * 250] = 0x12, picture.palette[3 * 250 + 1] = 0x34, picture.palette[3 * 250 + 2] = 0x56;
  const std::string dir = testsupport::ScratchDirectory("info-palette");
  Bytes show = showtest::ReadBytes(testsupport::PlayerPath());
  Bytes block = showwriter::BuildBlock(Delivered(), testsupport::EncodeGif(picture), (uint32_t)show.size());
  show.insert(show.end(), block.begin(), block.end());
  ASSERT_TRUE(showtest::WriteBytes(dir + "/show", show));
  testsupport::ProcessResult run = showtest::RunTool({"info", dir + "/show", "--palette"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The index is right-aligned in five columns after this indent, which is why 3 has four spaces
  // before it and 250 has two. Entry 194 is used by no pixel and must be listed all the same.
  const std::string entry = "                   ";
  for (const std::string& line : {entry + "    3  #", entry + "    7  #",
                                  entry + "  250  #123456       0  text  see-through\n", entry + "  194  #"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n--- in ---\n" << run.out;
  // The newline straight after the count shows that these two entries have no role.
  EXPECT_NE(run.out.find("      15\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("      45\n"), std::string::npos) << run.out;
  // The palette is printed only on request: the same show without --palette must not have it.
  EXPECT_EQ(showtest::RunTool({"info", dir + "/show"}).out.find("palette  "), std::string::npos);
}

// One change to the delivered settings and the text info must print for it. The change is a plain
// function pointer, so the lambdas in the table cannot capture anything. interlacedWithSortFlag
// sets the encoder's sortFlag and nothing else.
struct FlagCase {
  const char* name;
  void (*change)(showwriter::ShowSettings&);
  bool interlacedWithSortFlag;
  const char* flag;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class InfoFlagTest : public testing::TestWithParam<FlagCase> {};

// The show is the delivered one apart from the case's single change, so the flag can be put down
// to that change. A flagged show must also lose the closing line that says the player takes it as
// it is.
TEST_P(InfoFlagTest, FlagsWhatThePlayerWouldRefuseOrLimit) {
  showwriter::ShowSettings settings = Delivered();
  GetParam().change(settings);
  testsupport::Picture picture = testsupport::MakePicture(100, 100, 8, false);
  Bytes gif = showtest::EncodeShaped(picture, {.sortFlag = GetParam().interlacedWithSortFlag});
  const std::string out = Info(settings, gif, "info-flag");
  EXPECT_NE(out.find(GetParam().flag), std::string::npos) << out;
  EXPECT_EQ(out.find("the player takes this show as it is"), std::string::npos) << out;
}

// Several cases sit just outside a limit: 21 sprites against 20, width 620 against 619, height 0
// against 1, and index 256 against 255, the last palette index. SortFlag leaves the settings alone
// and changes the GIF, where 0x20 is the sort bit of the image descriptor. HiddenText gives the
// text index 0, which is also the default background index. Texts that stop short, such as the one
// for Height, match only the start of the message.
INSTANTIATE_TEST_SUITE_P(
    Blocks, InfoFlagTest,
    testing::Values(
        FlagCase{"Sprites", [](showwriter::ShowSettings& s) { s.spriteCount = 21; }, false,
                 "LIMITED: spriteCount 21 is more than the player's 20 sprites"},
        FlagCase{"Face", [](showwriter::ShowSettings& s) { s.fontFace = 6; }, false,
                 "LIMITED: fontFace 6 names no font: the message is drawn in the default font"},
        FlagCase{"Weight", [](showwriter::ShowSettings& s) { s.fontWeight = 0; }, false,
                 "LIMITED: fontWeight 0 is neither 1 (normal) nor 2 (bold)"},
        FlagCase{"Speed", [](showwriter::ShowSettings& s) { s.scrollSpeed = 0; }, false,
                 "LIMITED: scrollSpeed 0: the message never comes into view"},
        FlagCase{"Width", [](showwriter::ShowSettings& s) { s.image.width = 620; }, false,
                 "REFUSED: image 0 is 620 x 100; the player takes 1 x 1 to 619 x 479 and says \"corrupt header\""},
        FlagCase{"Height", [](showwriter::ShowSettings& s) { s.image.height = 0; }, false,
                 "REFUSED: image 0 is 100 x 0"},
        FlagCase{"Transparent", [](showwriter::ShowSettings& s) { s.image.transparentIndex = 256; }, false,
                 "LIMITED: transparentIndex 256 is neither a palette index nor 999 (none)"},
        FlagCase{"ImageType", [](showwriter::ShowSettings& s) { s.image.imageType = 'j'; }, false,
                 "LIMITED: imageType is not 'g'"},
        FlagCase{"SortFlag", [](showwriter::ShowSettings&) {}, true,
                 "REFUSED: the player would misread the GIF: its image descriptor's flags 0x20"},
        FlagCase{"HiddenText", [](showwriter::ShowSettings& s) { s.textColorIndex = 0; }, false,
                 "LIMITED: the text colour (index 0, "}),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(ShowToolInfo, NamesAShowWhosePictureOrMessageCannotBeSeen) {
  // One colour at index 5, next to an entry of nearly the same colour at 6.
  testsupport::Picture picture = testsupport::MakePicture(30, 20, 8, false);
  for (uint8_t& p : picture.pixels) p = 5;
  // Entry 5 takes palette bytes 15 to 17 and entry 6 bytes 18 to 20, which makes them the greys 40
  // and 44.
  for (int c = 0; c < 3; c++) picture.palette[15 + c] = 40, picture.palette[18 + c] = 44;
  const Bytes gif = testsupport::EncodeGif(picture);
  const struct {
    int transparent, text;
    const char* flag;
  } cases[] = {
      {5, 250, "LIMITED: every pixel of the picture is see-through (index 5): the sprites cannot be seen"},
      {999, 6, "below the 4.5:1 that reads easily: the message can hardly be seen"},
  };
  // Both cases have background index 5. In the first, index 5 is see-through, which removes all
  // the pixels. In the second, 999 means that no index is see-through, and text in grey 44 on grey
  // 40 has a contrast close to 1:1.
  for (const auto& c : cases) {
    showwriter::ShowSettings settings = Delivered();
    settings.image.width = 30, settings.image.height = 20;
    settings.image.transparentIndex = c.transparent;
    settings.backgroundIndex = 5;
    settings.textColorIndex = (uint8_t)c.text;
    const std::string out = Info(settings, gif, "info-unseen");
    EXPECT_NE(out.find(c.flag), std::string::npos) << out;
  }
}

TEST(ShowToolInfo, DescribesADevelopmentDataFile) {
  const std::string dir = testsupport::ScratchDirectory("info-dat");
  testsupport::Picture picture = testsupport::MakePicture(12, 34, 8, true);
  // A data file has no player in front, so its block starts at offset 0. The settings repeat the
  // picture's 12 x 34.
  ASSERT_TRUE(showwriter::WriteDataFile(
      dir + "/file.dat",
      [] {
        showwriter::ShowSettings s;
        s.image.width = 12;
        s.image.height = 34;
        return s;
      }(),
      showtest::EncodeShaped(picture, {.interlaced = true})));
  testsupport::ProcessResult run = showtest::RunTool({"info", dir + "/file.dat"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The two lines are matched as one text, so the block's line must come directly after the one
  // about the file type.
  EXPECT_NE(run.out.find("not an executable (a data file)\nshow block at offset 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("image 12 x 34 at 0,0, interlaced"), std::string::npos) << run.out;
}

}  // namespace
