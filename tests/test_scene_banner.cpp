// The text banner: the scroll and its wrap, the strip's row, and the keyed copy of the text's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_scene_fixture.h"

namespace {

using scenetest::FakeDisplay;
using testsupport::DrawCall;
using testsupport::FakeSurface;

// A banner whose text surface refuses its device context, so that the text's size is the one the test
// sets: the scroll rules alone decide the positions.
class SceneBannerScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    g_textKeyIndex = 194;
    g_scrollX = 640;
    lpText1 = &text;
  }
  void TearDown() override { lpText1 = nullptr; }

  // The x at which each of `frames` frames draws the text.
  std::vector<LONG> Positions(int frames) {
    std::vector<LONG> out;
    for (int f = 0; f < frames; f++) {
      out.push_back(g_scrollX);
      RenderBanner();
    }
    return out;
  }

  FakeDisplay display;
  FakeSurface text{640, 480};
};

TEST_F(SceneBannerScroll, SpeedTwoWithA300PixelTextTakes470FramesAPass) {
  g_showHeader.scrollSpeed = 2;
  g_textSize = SIZE{300, 40};
  std::vector<LONG> positions = Positions(2 * 470 + 1);
  for (int f = 0; f < 470; f++) {
    ASSERT_EQ(positions[f], 640 - 2 * f) << "frame " << f;
    ASSERT_EQ(positions[470 + f], 640 - 2 * f) << "frame " << 470 + f;
  }
  EXPECT_EQ(positions[469], -298);
  EXPECT_EQ(positions[940], 640);
}

struct ScrollCase {
  const char* name;
  BYTE speed;
  LONG cx;
  std::vector<LONG> positions;
};
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class SceneBannerScrollCases : public SceneBannerScroll, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(SceneBannerScrollCases, DrawsAtTheseXs) {
  const ScrollCase& c = GetParam();
  g_showHeader.scrollSpeed = c.speed;
  g_textSize = SIZE{c.cx, 30};
  EXPECT_EQ(Positions((int)c.positions.size()), c.positions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneBannerScrollCases,
    ::testing::Values(
        // 130 - 255 = -125 lies below -100: back to 640.
        ScrollCase{"Speed255", 255, 100, {640, 385, 130, 640, 385}},
        // Never moves: always drawn beyond the last column.
        ScrollCase{"SpeedZero", 0, 100, {640, 640, 640, 640}},
        // An empty text wraps when the next position would be 0 or less.
        ScrollCase{"EmptyText", 100, 0, {640, 540, 440, 340, 240, 140, 40, 640}},
        // Landing exactly on -cx wraps too.
        ScrollCase{"LandsOnMinusCx", 160, 0, {640, 480, 320, 160, 640}},
        ScrollCase{"LandsOnMinusCxWide", 200, 160, {640, 440, 240, 40, 640}}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

struct StripCase {
  BYTE textPlace;
  LONG cy;
  LONG row;
};
void PrintTo(const StripCase& c, std::ostream* out) { *out << "textPlace " << int(c.textPlace) << " cy " << c.cy; }

class SceneBannerStrip : public SceneBannerScroll, public ::testing::WithParamInterface<StripCase> {};

TEST_P(SceneBannerStrip, CopiesTheTextsRowsKeyedToItsRow) {
  const StripCase& c = GetParam();
  g_showHeader.textPlace = c.textPlace;
  g_showHeader.scrollSpeed = 3;
  g_textSize = SIZE{200, c.cy};
  RenderBanner();
  std::vector<DrawCall> blits = display.back.FastBlits();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].source, &text);
  EXPECT_EQ(blits[0].x, 0);
  EXPECT_EQ(blits[0].y, c.row);
  ASSERT_TRUE(blits[0].hasRect);
  EXPECT_EQ(blits[0].rect.left, 0);
  EXPECT_EQ(blits[0].rect.top, 0);
  EXPECT_EQ(blits[0].rect.right, 640);
  EXPECT_EQ(blits[0].rect.bottom, c.cy);
  EXPECT_EQ(blits[0].flags, DDBLTFAST_SRCCOLORKEY);
  // The text surface was cleared to the key first.
  ASSERT_FALSE(text.calls.empty());
  EXPECT_EQ(text.calls[0].kind, DrawCall::Fill);
  EXPECT_EQ(text.calls[0].fillColor, 194u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneBannerStrip,
                         ::testing::Values(StripCase{2, 57, 211}, StripCase{3, 57, 423}, StripCase{0, 57, 0},
                                           StripCase{1, 57, 0}, StripCase{4, 57, 0}, StripCase{255, 57, 0},
                                           StripCase{2, 58, 211}, StripCase{3, 1, 479}, StripCase{2, 0, 240}));

TEST_F(SceneBannerScroll, GivesTheDeviceContextBackEveryFrame) {
  text.allowDC = true;
  g_showHeader.scrollSpeed = 5;
  Positions(3);
  EXPECT_EQ(text.dcTaken, 0);
}

}  // namespace
