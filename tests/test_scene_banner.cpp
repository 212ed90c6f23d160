// The text banner: the scroll and its wrap, the strip's row, and the keyed copy of the text's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_scene_fixture.h"

namespace {

using scenetest::FakeDisplay;
using testsupport::DrawCall;
using testsupport::RecordingSurface;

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
  RecordingSurface text{640, 480};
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

INSTANTIATE_TEST_SUITE_P(Cases, SceneBannerScrollCases,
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

// The banner drawn with the platform's text output into a fake text surface's own pixels.
class SceneBannerText : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 256; i++) g_palette[i] = PALETTEENTRY{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    text.allowDC = true;
    text.dcPalette = g_palette;
    lpText1 = &text;
    g_textKeyIndex = 194;
    g_scrollX = 640;
    g_showHeader.fontWeight = 1;
    std::strcpy(g_showHeader.message, "Hello, banner");
    CreateBannerFont(50, "Arial");
    ASSERT_NE(g_bannerFont, nullptr);
  }
  void TearDown() override { lpText1 = nullptr; }

  // The columns [first, last] of the text surface that hold a pixel other than the key.
  std::pair<int, int> LetterColumns(int* rowsBelow) const {
    int first = 640, last = -1, lowest = -1;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (text.pixels[(size_t)y * 640 + x] != 194) first = std::min(first, x), last = std::max(last, x), lowest = y;
    if (rowsBelow) *rowsBelow = lowest;
    return {first, last};
  }

  FakeDisplay display;
  RecordingSurface text{640, 480};
};

TEST_F(SceneBannerText, MeasuresOnlyWhenAPassStartsAt640) {
  g_showHeader.scrollSpeed = 7;
  RenderBanner();
  SIZE measured = g_textSize;
  EXPECT_GT(measured.cx, 200);
  EXPECT_GE(measured.cy, 50);
  EXPECT_LE(measured.cy, 60);
  EXPECT_EQ(g_scrollX, 633);
  // Not at 640: the stored size stays, whatever it is.
  g_textSize = SIZE{1000, 20};
  RenderBanner();
  EXPECT_EQ(g_textSize.cx, 1000);
  EXPECT_EQ(g_textSize.cy, 20);
  // Back at 640: measured anew.
  g_scrollX = 640;
  RenderBanner();
  EXPECT_EQ(g_textSize.cx, measured.cx);
  EXPECT_EQ(g_textSize.cy, measured.cy);
  EXPECT_EQ(text.dcTaken, 0);
}

TEST_F(SceneBannerText, SpeedZeroMeasuresEveryFrameAndNeverComesIntoView) {
  g_showHeader.scrollSpeed = 0;
  for (int f = 0; f < 3; f++) {
    g_textSize = SIZE{0, 0};
    RenderBanner();
    EXPECT_GT(g_textSize.cx, 0) << "frame " << f;
    EXPECT_EQ(g_scrollX, 640);
    EXPECT_EQ(LetterColumns(nullptr).second, -1) << "letters in view in frame " << f;
  }
}

TEST_F(SceneBannerText, DrawsTheLettersFromTheScrollPositionInTheTopRows) {
  g_showHeader.scrollSpeed = 4;
  RenderBanner();  // measures at 640
  g_scrollX = 100;
  RenderBanner();
  int lowest = -1;
  auto [first, last] = LetterColumns(&lowest);
  EXPECT_GE(first, 100 - 2);  // an overhang of a pixel or two to the left at most
  EXPECT_LT(first, 110);
  EXPECT_GT(last, first + 100);
  EXPECT_LE(last, 100 + g_textSize.cx + 2);
  EXPECT_LT(lowest, g_textSize.cy);
  std::vector<DrawCall> blits = display.back.FastBlits();
  ASSERT_EQ(blits.size(), 2u);
  EXPECT_EQ(blits[1].rect.bottom, g_textSize.cy);
}

TEST_F(SceneBannerText, TextColourFollowsItsPaletteEntry) {
  g_showHeader.scrollSpeed = 4;
  for (int index : {1, 37, 200, 255}) {
    g_showHeader.textColorIndex = (BYTE)index;
    // The entry's colour is unique in this palette, so the letters take its index.
    g_palette[index] = PALETTEENTRY{(BYTE)(index ^ 0x55), 3, 250, 0};
    g_scrollX = 640;
    RenderBanner();
    g_scrollX = 50;
    RenderBanner();
    int letters = 0;
    for (BYTE p : text.pixels) {
      if (p == 194) continue;
      ASSERT_EQ(p, index);
      letters++;
    }
    EXPECT_GT(letters, 100) << index;
    g_palette[index] = PALETTEENTRY{(BYTE)index, (BYTE)index, (BYTE)index, 0};
  }
}

struct PassCase {
  const char* name;
  int height;
  BYTE italic;
  BYTE speed;
};
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class SceneBannerPasses : public SceneBannerText, public ::testing::WithParamInterface<PassCase> {
 protected:
  void TearDown() override {
    g_showHeader.italic = 0;
    SceneBannerText::TearDown();
  }
};

// Every frame of two passes copies rows that hold exactly what the same text drawn on a wholly
// cleared surface holds: nothing of an earlier frame's letters, and every row of the strip cleared.
TEST_P(SceneBannerPasses, TheCopiedRowsAreThoseOfAClearedSurface) {
  const PassCase& c = GetParam();
  g_showHeader.scrollSpeed = c.speed;
  g_showHeader.italic = c.italic;
  CreateBannerFont(c.height, "Arial");
  ASSERT_NE(g_bannerFont, nullptr);
  // A smaller size left from an earlier font, over a surface not yet cleared: the first pass measures anew.
  g_textSize = SIZE{1000, 10};
  RecordingSurface fresh{640, 480};
  fresh.allowDC = true;
  fresh.dcPalette = g_palette;
  int wraps = 0;
  for (int frame = 0; wraps < 2; frame++) {
    ASSERT_LT(frame, 2000) << "the banner never wrapped";
    LONG x = g_scrollX;
    RenderBanner();
    if (g_scrollX == 640) wraps++;
    std::fill(fresh.pixels.begin(), fresh.pixels.end(), (BYTE)194);
    lpText1 = &fresh;
    DrawBanner(g_showHeader.message, x, 0);
    lpText1 = &text;
    LONG rows = std::min(g_textSize.cy, (LONG)480);
    ASSERT_GT(rows, 0);
    for (LONG y = 0; y < rows; y++)
      ASSERT_EQ(0, std::memcmp(&text.pixels[(size_t)y * 640], &fresh.pixels[(size_t)y * 640], 640))
          << "frame " << frame << " at x " << x << ", row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneBannerPasses,
                         ::testing::Values(PassCase{"Upright50Speed7", 50, 0, 7}, PassCase{"Italic24Speed13", 24, 1, 13},
                                           PassCase{"Italic90Speed40", 90, 1, 40}),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

}  // namespace
