// Whole frames on the headless screen: a picture decoded from GIF data, sprites, the banner, the palette,
// and no heap allocation while frames run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/modes.h"
#include "tests/support/gif_maker.h"
#include "tests/support/headless_display.h"
#include "tests/support/paths.h"
#include "tests/test_scene_fixture.h"
#include "tests/test_scene_heap_count.h"

namespace {

const int kW = 60, kH = 40;
const BYTE kKey = 5, kDarkest = 17, kTextIndex = 250;

// The picture: a 3-pixel ring of the key index around a pattern of indices 20 to 83.
testsupport::Picture MakeSpritePicture() {
  testsupport::Picture p;
  p.width = kW;
  p.height = kH;
  p.pixels.resize(kW * kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      bool ring = x < 3 || y < 3 || x >= kW - 3 || y >= kH - 3;
      p.pixels[y * kW + x] = ring ? kKey : (BYTE)(20 + (x + 2 * y) % 64);
    }
  // Every entry (100, 100, i) but a black one at 17 (the darkest) and pure red at 250 (the text).
  p.palette.resize(768);
  for (int i = 0; i < 256; i++) {
    p.palette[3 * i] = 100;
    p.palette[3 * i + 1] = 100;
    p.palette[3 * i + 2] = (uint8_t)i;
  }
  p.palette[3 * kDarkest] = p.palette[3 * kDarkest + 1] = p.palette[3 * kDarkest + 2] = 0;
  p.palette[3 * kTextIndex] = 255;
  p.palette[3 * kTextIndex + 1] = p.palette[3 * kTextIndex + 2] = 0;
  return p;
}

class SceneWholeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSystemState();
    picture = MakeSpritePicture();
    std::vector<uint8_t> gif = testsupport::EncodeGif(picture);
    ASSERT_FALSE(gif.empty());
    // The GIF data sits in a file of its own at offset 100, as it would inside a show block.
    std::string path = testsupport::ScratchDirectory("scene-frame") + "/show.dat";
    ASSERT_LT(path.size(), sizeof g_dataPath);
    std::vector<uint8_t> file(100, 0xAB);
    file.insert(file.end(), gif.begin(), gif.end());
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fwrite(file.data(), 1, file.size(), out), file.size());
    fclose(out);
    std::strcpy(g_dataPath, path.c_str());

    ImageRecord& image = g_showHeader.images[0];
    image.width = kW;
    image.height = kH;
    image.transparentIndex = kKey;
    image.dataOffset = 100;
    image.dataLength = (LONG)gif.size();
    image.imageType = 'g';
    g_showHeader.spriteCount = 3;
    g_showHeader.fontFace = 1;
    g_showHeader.fontHeight = 30;
    g_showHeader.fontWeight = 2;
    g_showHeader.textPlace = 3;
    g_showHeader.scrollSpeed = 255;
    g_showHeader.textColorIndex = kTextIndex;
    std::strcpy(g_showHeader.message, "Quillbrook");

    // The run's own start: the saver window, the full-screen display, the clears, the scene.
    ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
    ASSERT_EQ(InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen), 0);
    FillSurface(lpDDSBack, 0);
    FillSurface(lpDDSPrimary, 0);
    ASSERT_EQ(SetupScene(), 1);
  }
  void TearDown() override {
    ReleaseScene();
    testsupport::ResetSystemState();
  }

  // The sprites from a known start: seed 1 gives (41, 427, 1, -3), (129, 324, 1, 1), (82, 264, -3, -3).
  void StartFromSeedOne() {
    StartRandom(1);
    StartSprites(kW, kH);
  }

  // The frame as the background and the sprites at their present positions make it, without the text.
  std::vector<BYTE> ExpectedWithoutText() const {
    std::vector<BYTE> frame(640 * 480, kDarkest);
    for (int i = 0; i < g_showHeader.spriteCount; i++)
      for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
          BYTE v = picture.pixels[y * kW + x];
          if (v != kKey) frame[(size_t)(g_spriteY[i] + y) * 640 + g_spriteX[i] + x] = v;
        }
    return frame;
  }

  testsupport::Picture picture;
};

TEST_F(SceneWholeFrame, SetUpGivesTheShowsPaletteAndTheDarkestBackground) {
  EXPECT_EQ(g_backgroundIndex, kDarkest);
  const PALETTEENTRY* screen = host::testing::ScreenPalette();
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(screen[i].peRed, picture.palette[3 * i]) << i;
    ASSERT_EQ(screen[i].peGreen, picture.palette[3 * i + 1]) << i;
    ASSERT_EQ(screen[i].peBlue, picture.palette[3 * i + 2]) << i;
  }
}

TEST_F(SceneWholeFrame, FirstFramesShowBackgroundSpritesAndThenTheText) {
  StartFromSeedOne();
  RenderFrame();
  // The rules' moves of the first frame.
  const LONG expected[3][2] = {{42, 424}, {130, 325}, {79, 261}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(g_spriteX[i], expected[i][0]) << i;
    EXPECT_EQ(g_spriteY[i], expected[i][1]) << i;
  }
  const host::testing::Frame& first = host::testing::LastFrame();
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(first.height, 480);
  // The text starts beyond the last column: the first frame is exactly background and sprites.
  EXPECT_TRUE(first.indices == ExpectedWithoutText());
  LONG cy = g_textSize.cy;
  ASSERT_GT(cy, 25);
  ASSERT_LT(cy, 40);

  // The second frame draws the text from 640 - 255 = 385 in the bottom strip, over sprites and background.
  RenderFrame();
  const host::testing::Frame& second = host::testing::LastFrame();
  std::vector<BYTE> without = ExpectedWithoutText();
  int letters = 0, firstColumn = 640;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      BYTE got = second.indices[(size_t)y * 640 + x];
      ASSERT_NE(got, 194) << "the text's key reached the screen at " << x << "," << y;
      if (got == without[(size_t)y * 640 + x]) continue;
      ASSERT_EQ(got, kTextIndex) << x << "," << y;
      ASSERT_GE(y, 480 - cy) << "a letter outside the strip";
      letters++;
      firstColumn = std::min(firstColumn, x);
    }
  EXPECT_GT(letters, 200);
  EXPECT_GE(firstColumn, 385 - 2);
  EXPECT_LE(firstColumn, 385 + 6);
}

struct PlaceCase {
  BYTE textPlace;
  const char* name;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class SceneWholeFrameStrip : public SceneWholeFrame, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SceneWholeFrameStrip, LettersStayInTheirStripAndFollowTheScroll) {
  g_showHeader.textPlace = GetParam().textPlace;
  g_showHeader.scrollSpeed = 40;
  g_showHeader.spriteCount = 0;
  RenderFrame();  // measures the text at 640
  LONG cy = g_textSize.cy;
  LONG top = GetParam().textPlace == 2 ? (480 - cy) / 2 : GetParam().textPlace == 3 ? 480 - cy : 0;
  for (int frame = 2; frame <= 12; frame++) {
    RenderFrame();
    LONG x = 640 - 40 * (frame - 1);
    const host::testing::Frame& shown = host::testing::LastFrame();
    int firstColumn = 640, firstRow = 480, lastRow = -1;
    for (int y = 0; y < 480; y++)
      for (int c = 0; c < 640; c++)
        if (shown.indices[(size_t)y * 640 + c] != kDarkest) {
          ASSERT_EQ(shown.indices[(size_t)y * 640 + c], kTextIndex);
          firstColumn = std::min(firstColumn, c);
          firstRow = std::min(firstRow, y);
          lastRow = std::max(lastRow, y);
        }
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_GE(firstColumn, x - 2);
    EXPECT_LE(firstColumn, x + 6);
    EXPECT_GE(firstRow, top);
    EXPECT_LT(lastRow, top + cy);
    EXPECT_GT(lastRow - firstRow, cy / 2);  // the letters fill most of the strip
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneWholeFrameStrip,
                         ::testing::Values(PlaceCase{1, "Top"}, PlaceCase{2, "Middle"}, PlaceCase{3, "Bottom"},
                                           PlaceCase{0, "ZeroIsTop"}));

TEST(SceneAllocationCounter, SeesMallocAndNew) {
  void* (*volatile allocate)(size_t) = std::malloc;
  scenetest::StartCountingAllocations();
  void* block = allocate(64);
  long counted = scenetest::StopCountingAllocations();
  std::free(block);
  EXPECT_EQ(counted, 1);

  scenetest::StartCountingAllocations();
  std::vector<int> numbers(100, 1);
  volatile int* escape = numbers.data();
  counted = scenetest::StopCountingAllocations();
  EXPECT_EQ(escape[99], 1);
  EXPECT_EQ(counted, 1);
}

TEST_F(SceneWholeFrame, ThousandFramesAllocateNothing) {
  // The heaviest case: 20 sprites pushing each other and a long message scrolling through view.
  g_showHeader.spriteCount = 20;
  g_showHeader.collisionOn = 1;
  g_showHeader.scrollSpeed = 3;
  std::memset(g_showHeader.message, 'W', kMessageSize);
  StartFromSeedOne();
  scenetest::StartCountingAllocations();
  for (int f = 0; f < 1000; f++) RenderFrame();
  long counted = scenetest::StopCountingAllocations();
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(host::testing::PresentedFrames() >= 1000, true);
}

// A glyph is hinted and drawn the first time it is used, which may be in a frame: that takes nothing
// from the heap either, for every byte value in the largest size a show can ask for, in every face.
TEST_F(SceneWholeFrame, EveryGlyphOfTheLargestBannerFontsIsFirstDrawnWithoutAllocating) {
  std::string everyByte;
  for (int b = 1; b < 256; b++) everyByte.push_back((char)b);
  for (const char* face : {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"}) {
    for (BYTE weight : {1, 2}) {
      SCOPED_TRACE(std::string(face) + (weight == 2 ? " bold" : ""));
      g_showHeader.fontWeight = weight;
      g_showHeader.italic = weight == 2;
      CreateBannerFont(255, face);
      ASSERT_NE(g_bannerFont, nullptr);
      scenetest::StartCountingAllocations();
      for (LONG x : {640L, 200L, 0L, -3000L}) DrawBanner(everyByte.c_str(), x, 0);
      EXPECT_EQ(scenetest::StopCountingAllocations(), 0);
      EXPECT_GT(g_textSize.cx, 255 * 20) << "the text was not measured";
    }
  }
}

TEST(SceneUndecodablePicture, TheShowStillRunsWithWhatWasLoaded) {
  testsupport::ResetSystemState();
  std::string path = testsupport::ScratchDirectory("scene-undecodable") + "/show.dat";
  ASSERT_LT(path.size(), sizeof g_dataPath);
  std::vector<uint8_t> junk(400, 0xAB);
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(fwrite(junk.data(), 1, junk.size(), out), junk.size());
  fclose(out);
  std::strcpy(g_dataPath, path.c_str());
  scenetest::SetImage(kW, kH, kKey);
  ImageRecord& image = g_showHeader.images[0];
  image.imageType = 'g';
  image.dataOffset = 100;
  image.dataLength = 300;
  g_showHeader.spriteCount = 4;
  g_showHeader.scrollSpeed = 5;
  std::strcpy(g_showHeader.message, "still here");

  ASSERT_TRUE(CreateSaverWindow(NULL, TRUE));
  ASSERT_EQ(InitDisplay(g_saverWindow, 640, 480, 8, kDisplayFullScreen), 0);
  EXPECT_EQ(SetupScene(), 1);
  int before = host::testing::PresentedFrames();
  for (int f = 0; f < 50; f++) RenderFrame();
  EXPECT_EQ(host::testing::PresentedFrames() - before, 50);

  ReleaseScene();
  testsupport::ResetSystemState();
}

}  // namespace
