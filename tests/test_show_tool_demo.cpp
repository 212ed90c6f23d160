// The demo show the build makes: the delivered settings, the demo picture, and nothing the player would refuse.
#include <gtest/gtest.h>

#include "app/modes.h"
#include "image/gif.h"
#include "show/show_block.h"
#include "tests/test_show_tool_common.h"
#include "tools/demo_picture.h"

namespace {

// Checks the demo show that the build leaves in its binary directory, from two sides. One test
// reads it in-process with the player's own header and GIF code and compares the result with a
// freshly drawn demo picture; the other runs the show tool's info command on the same file and
// looks for its verdict. Both need the show to have been built beforehand.
const std::string kDemoShow = std::string(QB_BINARY_DIR) + "/demo-show";

TEST(DemoShow, CarriesTheDeliveredSettingsAndTheDemoPicture) {
  // strcpy checks no length, so the path must be shorter than the array, leaving room for its
  // final zero.
  ASSERT_LT(kDemoShow.size(), sizeof g_dataPath);
  strcpy(g_dataPath, kDemoShow.c_str());
  // The header is a global; clearing it keeps values from an earlier read from passing the checks
  // below.
  g_showHeader = ShowHeader();
  ASSERT_EQ(ReadShowHeader(), 1);
  const ShowHeader& h = g_showHeader;
  const ImageRecord& r = h.images[0];
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.transparentIndex, 250);
  EXPECT_EQ(r.dataOffset, (LONG)kShowBlockOffset + 397);
  EXPECT_EQ(r.imageType, 'g');
  const int settings[] = {h.spriteCount,     h.collisionOn,     h.scrollSpeed,   h.fontFace,
                          h.fontHeight,      h.textPlace,       h.fontWeight,    h.italic,
                          h.fixedBackground, h.backgroundIndex, h.textColorIndex};
  const int delivered[] = {4, 1, 2, 1, 50, 3, 1, 0, 1, 0, 250};
  EXPECT_TRUE(std::equal(std::begin(settings), std::end(settings), std::begin(delivered)));
  EXPECT_GT(strlen(h.message), 0u);

  showtool::IndexedPicture demo = showtool::DrawDemoPicture();
  EXPECT_EQ(showtest::DecodeWithPlayer(g_dataPath, r.width, r.height, r.dataOffset, r.dataLength), demo.pixels);
  PALETTEENTRY palette[256] = {};
  EXPECT_EQ(LoadGifPalette(g_dataPath, palette, r.dataOffset), 0);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(palette[i].peRed, demo.palette[3 * i]) << i;
    EXPECT_EQ(palette[i].peBlue, demo.palette[3 * i + 2]) << i;
  }
}

TEST(DemoShow, InfoFindsNothingThePlayerWouldRefuseOrLimit) {
  testsupport::ProcessResult run = showtest::RunTool({"info", kDemoShow});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("the player takes this show as it is"), std::string::npos) << run.out;
}

}  // namespace
