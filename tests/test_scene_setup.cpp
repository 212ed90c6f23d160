// Scene set-up: the random generator and start, the darkest entry, the order of the set-up and its failures.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/host/gdi_font.h"
#include "platform/host/testing.h"
#include "tests/test_scene_fixture.h"

namespace {

using scenetest::FakeDisplay;
using scenetest::SetImage;

// These are the first twelve values the Microsoft C runtime's rand() gives after srand(1). At four
// values a sprite they cover three sprites, and the seed 1 start cases below are worked out from
// them.
const int kSeedOneSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145};

TEST(SceneRandom, SeedOneGivesTheKnownSequence) {
  StartRandom(1);
  for (int expected : kSeedOneSequence) EXPECT_EQ(NextRandom(), expected);
}

// 32767 is the largest value of fifteen bits. A negative result would matter to callers that take
// remainders, since in C++ the remainder of a negative number is negative or zero and could put a
// sprite off the screen.
TEST(SceneRandom, ResultsStayWithinFifteenBitsForAnySeed) {
  // Bit 31 of the state is set for half of these seeds; it must never reach the result.
  for (DWORD seed : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    StartRandom(seed);
    for (int n = 0; n < 1000; n++) {
      int r = NextRandom();
      ASSERT_GE(r, 0);
      ASSERT_LE(r, 32767);
    }
  }
}

struct Start {
  LONG x, y, dx, dy;
};

// The values a fresh generator with this seed gives after skipping `drawn` of them.
int ValueAfter(DWORD seed, int drawn) {
  // Restarts the one generator the scene code shares, so the sequence that was running is lost. A
  // caller that still needs a value from it must draw that value first.
  StartRandom(seed);
  for (int n = 0; n < drawn; n++) NextRandom();
  return NextRandom();
}

// One start, given by picture size, sprite count and seed. The expected positions follow from the
// seed's sequence, so a change in the order in which values are drawn changes them all.
struct StartCase {
  const char* name;
  LONG w, h;
  int spriteCount;
  // May list fewer sprites than are played: MoreThanTwenty gives 3 of 20, and the others are only
  // checked for having been set.
  std::vector<Start> expected;  // sprites 0, 1, …
  // Four for each sprite played, so 12 for three sprites but 80, not 100, for a count of 25.
  int valuesDrawn;
  DWORD seed = 1;
};
// GoogleTest finds this by overload and prints the case's name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class SceneRandomStart : public ::testing::TestWithParam<StartCase> {};

// Checks the listed sprites exactly, then that the table is filled up to the played count and no
// further, and last that the generator has advanced by the expected number of values.
TEST_P(SceneRandomStart, DrawsFourValuesASpriteAndPlacesThem) {
  const StartCase& c = GetParam();
  // The check that unplayed slots hold 0 depends on the sprite tables being zero before
  // StartSprites runs.
  testsupport::ResetSystemState();
  g_showHeader.spriteCount = (BYTE)c.spriteCount;
  StartRandom(c.seed);
  StartSprites(c.w, c.h);
  for (size_t i = 0; i < c.expected.size(); i++) {
    SCOPED_TRACE("sprite " + std::to_string(i));
    EXPECT_EQ(g_spriteX[i], c.expected[i].x);
    EXPECT_EQ(g_spriteY[i], c.expected[i].y);
    EXPECT_EQ(g_spriteDX[i], c.expected[i].dx);
    EXPECT_EQ(g_spriteDY[i], c.expected[i].dy);
  }
  int played = c.spriteCount < 20 ? c.spriteCount : 20;
  for (int i = 0; i < 20; i++) {
    // The steps tell whether a slot was set, because a start never leaves a step at 0. The
    // position cannot tell: in WidestPicture both x and y are rightly 0. For an unplayed slot the
    // OR is 0 only if all four values are.
    if (i < played)
      EXPECT_TRUE(g_spriteDX[i] != 0 && g_spriteDY[i] != 0) << "sprite " << i << " was not set";
    else
      EXPECT_EQ(g_spriteX[i] | g_spriteY[i] | g_spriteDX[i] | g_spriteDY[i], 0) << "sprite " << i << " was set";
  }
  // Taken before the comparison because ValueAfter reseeds the generator. Equal values mean that
  // both sequences stand at the same place, for instance at the thirteenth value after three
  // sprites.
  int next = NextRandom();
  EXPECT_EQ(next, ValueAfter(c.seed, c.valuesDrawn)) << "not exactly " << c.valuesDrawn << " values drawn";
}

// Sprite 0 of ThreeSprites, traced with seed 1: 41 mod (620 - 100) is 41 for x and 18467 mod (480
// - 100) is 227 for y. The steps agree with the value mod 5 minus 3, with 0 replaced by 1: 6334
// leaves 4 and gives 1, 26500 leaves 0 and gives -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneRandomStart,
    ::testing::Values(
        // The second sprite's remainders 3 and 3 both become 1.
        StartCase{"ThreeSprites", 100, 100, 3, {{41, 227, 1, -3}, {449, 144, 1, 1}, {442, 144, -3, -3}}, 12},
        // Seed 81 gives 303 first, and 303 mod (620 - 317) is 0: the sprite starts at x = w, not at 0;
        // 317 + 317 = 634 keeps it inside the right edge rule.
        StartCase{"ZeroRemainderForX", 317, 100, 1, {{317, 152, 1, 1}}, 4, 81},
        // Where x = w would pass the right edge rule (w + w > 634) the sprite starts at 619 - w:
        // 3020 (seed 913) mod 302, and 41 (seed 1) mod 41.
        StartCase{"ZeroRemainderForAWidePicture", 318, 100, 1, {{301, 202, -1, -1}}, 4, 913},
        StartCase{"ZeroRemainderForAWiderPicture", 579, 100, 1, {{40, 227, 1, -3}}, 4},
        // The widest picture the header takes: every remainder is 0, and 619 - w is 0.
        StartCase{"WidestPicture", 619, 479, 2, {{0, 0, 1, -3}, {0, 0, 1, 1}}, 8},
        // 18467 mod (480 - 167) is 0: a remainder of 0 for y stays 0.
        StartCase{"ZeroRemainderForYStays", 100, 167, 1, {{41, 0, 1, -3}}, 4},
        StartCase{"NoSprites", 100, 100, 0, {}, 0},
        // Above the table's 20 the first 20 are used, and 4 x 20 values are drawn.
        StartCase{"MoreThanTwenty", 100, 100, 25, {{41, 227, 1, -3}, {449, 144, 1, 1}, {442, 144, -3, -3}}, 80}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Checks ranges rather than exact values, over 200 seeds and 20 sprites for each size. The sizes
// include both sides of the change at 317 and 318, and the two extremes.
TEST(SceneRandomStart, StaysInsideTheRangesTheRulesGive) {
  testsupport::ResetSystemState();
  g_showHeader.spriteCount = 20;
  // Up to 317 wide a remainder of 0 starts at x = w; wider pictures start at 619 - w instead, so that
  // every sprite starts wholly inside the right edge rule (x + w <= 634).
  const LONG sizes[][2] = {{1, 1}, {100, 60}, {317, 100}, {318, 100}, {400, 300}, {579, 100}, {619, 479}};
  for (const auto& size : sizes) {
    const LONG w = size[0], h = size[1];
    for (DWORD seed = 0; seed < 200; seed++) {
      StartRandom(seed * 7919u);
      StartSprites(w, h);
      for (int i = 0; i < 20; i++) {
        LONG x = g_spriteX[i], y = g_spriteY[i], dx = g_spriteDX[i], dy = g_spriteDY[i];
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // The second half is the start for a remainder of 0. At w = 317 it allows x = 317, which
        // lies outside 1 to 302; at w = 619 the first range is empty and only x = 0 is left.
        ASSERT_TRUE((x >= 1 && x <= 619 - w) || x == (w + w > 634 ? 619 - w : w)) << x;
        ASSERT_LE(x + w, 634);
        // The remainder is taken by 480 - h, so y is at most 479 - h. A height of 479 leaves 0 as
        // the only start.
        ASSERT_TRUE(y >= 0 && y <= 479 - h) << y;
        // 0 is missing because a sprite with a zero step would never move along that axis.
        ASSERT_TRUE(dx == -3 || dx == -2 || dx == -1 || dx == 1) << dx;
        ASSERT_TRUE(dy == -3 || dy == -2 || dy == -1 || dy == 1) << dy;
      }
    }
  }
}

// A palette described by its exceptions: the listed entries replace single indexes, and the rest
// take the fill value.
struct DarkCase {
  const char* name;
  std::vector<std::pair<int, PALETTEENTRY>> entries;  // over a palette of (10, 10, 10)
  // Used for red, green and blue alike of each entry not listed, which gives such an entry a sum
  // of three times this value.
  BYTE fill;
  DWORD expected;
};
void PrintTo(const DarkCase& c, std::ostream* out) { *out << c.name; }

class SceneDarkestEntry : public ::testing::TestWithParam<DarkCase> {};

// On equal sums the later entry wins, so a search going upwards has to accept an equal sum as well
// as a lower one.
TEST_P(SceneDarkestEntry, FindsTheLowestSumAndTheHighestIndexOnATie) {
  const DarkCase& c = GetParam();
  PALETTEENTRY palette[256];
  for (PALETTEENTRY& e : palette) e = PALETTEENTRY{c.fill, c.fill, c.fill, 0};
  for (const auto& [index, entry] : c.entries) palette[index] = entry;
  // Not a possible index into 256 entries, so a search that stored nothing would fail the
  // comparison instead of passing on an old value.
  g_backgroundIndex = 12345;
  FindDarkestEntry(palette);
  EXPECT_EQ(g_backgroundIndex, c.expected);
}

// In the tie case entries 3 and 200 both add up to 6 against 30 elsewhere, and 200 wins. In
// SumNotBrightestChannel entry 5 adds up to 90 and entry 6 to 93, so 5 wins although its red is
// brighter than any channel of entry 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDarkestEntry,
    ::testing::Values(DarkCase{"TieGoesToTheHigherIndex", {{3, {1, 2, 3, 0}}, {200, {3, 2, 1, 0}}}, 10, 200},
                      DarkCase{"AllBlackGivesTheLastEntry", {}, 0, 255},
                      DarkCase{"SingleDarkestAtZero", {{0, {0, 0, 0, 0}}}, 10, 0},
                      DarkCase{"FlagsAreNotCounted", {{7, {0, 0, 1, 0}}, {9, {0, 0, 0, 255}}}, 10, 9},
                      // 255 + 255 + 255 still lies below the starting sum: a white palette chooses 255.
                      DarkCase{"AllWhite", {}, 255, 255},
                      DarkCase{"SumNotBrightestChannel", {{5, {90, 0, 0, 0}}, {6, {31, 31, 31, 0}}}, 200, 5}),
    [](const ::testing::TestParamInfo<DarkCase>& info) { return std::string(info.param.name); });

// The display is a member, so it exists before SetUp fills in the show header and outlives
// TearDown. The list of message boxes is shared between tests and is therefore cleared on both
// sides.
class SceneSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    host::testing::ClearMessageBoxCalls();
    SetImage(100, 80, 5);
    g_showHeader.spriteCount = 3;
  }
  void TearDown() override { host::testing::ClearMessageBoxCalls(); }
  FakeDisplay display;
};

// Pins the whole sequence of device calls: each surface gets its key right after it is made, the
// picture comes before the text surface, and the palette is set last.
TEST_F(SceneSetup, MakesTheSurfacesKeysAndPaletteInOrder) {
  // 1 means success. The assertion has to stop the test on failure, because the lines below take
  // both surfaces out of the device's list.
  ASSERT_EQ(SetupScene(), 1);
  std::vector<std::string> expected = {"create 100x80 as surface 1", "surface 1 key 5", "create 640x480 as surface 2",
                                       "surface 2 key 194", "palette"};
  EXPECT_EQ(display.device.log, expected);
  EXPECT_EQ(lpImage1, display.device.surfaces.at(0).get());
  EXPECT_EQ(lpText1, display.device.surfaces.at(1).get());
  EXPECT_EQ(g_textKeyIndex, 194u);
  // 640 is the width of the text surface, so the banner starts just beyond its right edge.
  EXPECT_EQ(g_scrollX, 640);
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
}

// The special value concerns the picture alone: the text surface must keep its key 194 even when
// the show asks for no transparency.
TEST_F(SceneSetup, NoColorKeyValueLeavesThePictureUnkeyed) {
  g_showHeader.images[0].transparentIndex = kNoColorKey;
  ASSERT_EQ(SetupScene(), 1);
  EXPECT_FALSE(display.device.surfaces.at(0)->hasKey);
  EXPECT_TRUE(display.device.surfaces.at(1)->hasKey);
  EXPECT_EQ(display.device.surfaces.at(1)->key, 194u);
}

TEST_F(SceneSetup, ImageWithoutGifDataGivesABlackPaletteAndBackground255) {
  g_showHeader.images[0].imageType = 'x';
  // Filled with a colour other than black, so the zeros checked below must have been written by
  // the set-up.
  for (PALETTEENTRY& e : display.palette.entries) e = PALETTEENTRY{9, 9, 9, 0};
  ASSERT_EQ(SetupScene(), 1);
  EXPECT_EQ(display.palette.setCalls, 1);
  for (const PALETTEENTRY& e : display.palette.entries) ASSERT_EQ(e.peRed + e.peGreen + e.peBlue, 0);
  // With all sums equal to 0 the tie rule of the darkest entry picks the last index.
  EXPECT_EQ(g_backgroundIndex, 255u);
}

TEST(SceneSetupBackground, FixedBackgroundTakesTheShowsIndex) {
  for (BYTE index : {0, 77}) {
    FakeDisplay display;
    SetImage(100, 80, 5);
    // Equal entries would make a darkest-entry search over this palette answer 255, so 0 and 77
    // can only come from the header. Index 0 also shows that zero counts as a real choice.
    for (PALETTEENTRY& e : g_palette) e = PALETTEENTRY{50, 50, 50, 0};
    g_showHeader.fixedBackground = 1;
    g_showHeader.backgroundIndex = index;
    ASSERT_EQ(SetupScene(), 1);
    EXPECT_EQ(g_backgroundIndex, index);
  }
}

// The sprite table is what the generator started from seed gives for a picture of that size.
void ExpectSpritesStartedFrom(DWORD seed, int count, LONG width, LONG height) {
  // The tables are copied first because StartSprites below writes its reference values into the
  // same globals. The header's spriteCount must still be the one the set-up used, and count may
  // not exceed kMaxSprites. Afterwards the generator stands wherever this replay left it.
  LONG x[kMaxSprites], y[kMaxSprites], dx[kMaxSprites], dy[kMaxSprites];
  for (int i = 0; i < count; i++)
    x[i] = g_spriteX[i], y[i] = g_spriteY[i], dx[i] = g_spriteDX[i], dy[i] = g_spriteDY[i];
  StartRandom(seed);
  StartSprites(width, height);
  for (int i = 0; i < count; i++) {
    EXPECT_EQ(x[i], g_spriteX[i]);
    EXPECT_EQ(y[i], g_spriteY[i]);
    EXPECT_EQ(dx[i], g_spriteDX[i]);
    EXPECT_EQ(dy[i], g_spriteDY[i]);
  }
}

TEST(SceneSetupRandom, SeedsTheGeneratorFromTheClock) {
  // Retried until the clock stays on one second across the set-up, so the seed is known.
  for (int attempt = 0; attempt < 5; attempt++) {
    FakeDisplay display;
    SetImage(100, 80, 5);
    g_showHeader.spriteCount = 3;
    DWORD before = (DWORD)time(nullptr);
    ASSERT_EQ(SetupScene(), 1);
    DWORD after = (DWORD)time(nullptr);
    // Equal readings before and after pin down the second that the set-up read in between. If the
    // second changed, either reading could be the seed, so the attempt is dropped without checking
    // the sprites.
    if (before != after) continue;
    ExpectSpritesStartedFrom(before, 3, 100, 80);
    return;
  }
  FAIL() << "the clock never stayed on one second";
}

TEST(SceneSetupRandom, HostClockSettingFixesTheRandomStart) {
  // QB_HOST_CLOCK is the time the clock answers, so the set-up seeds the generator with it.
  setenv("QB_HOST_CLOCK", "4242", 1);
  FakeDisplay display;
  SetImage(100, 80, 5);
  g_showHeader.spriteCount = 3;
  ASSERT_EQ(SetupScene(), 1);
  // Read while the setting is still in force; once it is removed the clock no longer answers 4242.
  EXPECT_EQ(time(nullptr), 4242);
  // The environment belongs to the whole process, so the setting is removed to give later tests
  // the running clock again.
  unsetenv("QB_HOST_CLOCK");
  ExpectSpritesStartedFrom(4242, 3, 100, 80);
}

struct FailureCase {
  const char* name;
  // Which surface creation fails, counted from 1: the picture is the first and the text surface
  // the second.
  int failAt;
  const char* caption;
  // The complete device log, so an extra call or a release in another order fails the case too.
  std::vector<std::string> log;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class SceneSetupFailure : public ::testing::TestWithParam<FailureCase> {};

// A failed set-up cleans up after itself: it reports one message, returns 0 and leaves the scene's
// and the display's pointers null, so the caller has nothing left to release.
TEST_P(SceneSetupFailure, ShowsItsMessageAndEndsWithoutReachingTheMissingSurface) {
  const FailureCase& c = GetParam();
  host::testing::ClearMessageBoxCalls();
  FakeDisplay display;
  SetImage(100, 80, 5);
  g_showHeader.spriteCount = 3;
  // Face 1 is one that gives a font in a successful set-up, so the null check on g_bannerFont
  // below is not met merely because the show has no font.
  g_showHeader.fontFace = 1;
  g_showHeader.fontHeight = 20;
  display.device.failAt = c.failAt;
  EXPECT_EQ(SetupScene(), 0);

  const auto& boxes = host::testing::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, c.caption);
  EXPECT_EQ(boxes[0].text, "");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(boxes[0].owner, (HWND) nullptr);
  host::testing::ClearMessageBoxCalls();

  // What was made is given back, the display too, and nothing is left to reach through.
  EXPECT_EQ(display.device.log, c.log);
  EXPECT_EQ(lpImage1, nullptr);
  EXPECT_EQ(lpText1, nullptr);
  EXPECT_EQ(g_bannerFont, nullptr);
  EXPECT_EQ(lpDD, nullptr);
  EXPECT_EQ(display.device.releases, 1);
  // The palette is set only after both surfaces exist, so neither failure gets that far.
  EXPECT_EQ(display.palette.setCalls, 0);
}

// When the picture fails there is no scene surface to give back, only the display's two. When the
// text surface fails, surface 1 is released first and the display after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneSetupFailure,
    ::testing::Values(FailureCase{"Picture",
                                  1,
                                  "Error initialising lpImage1 surface",
                                  {"create 100x80 failed", "primary release", "back release"}},
                      FailureCase{"TextSurface",
                                  2,
                                  "Error initialising lpText1 surface",
                                  {"create 100x80 as surface 1", "surface 1 key 5", "create 640x480 failed",
                                   "surface 1 release", "primary release", "back release"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct FontCase {
  const char* name;
  BYTE fontFace, fontHeight, fontWeight, italic;
  const char* face;  // null: no font is made
  int height, weight;
  bool italicFont;
};
void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }

class SceneBannerFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(SceneBannerFont, AsksForTheTablesFaceWithTheShowsHeightWeightAndSlant) {
  const FontCase& c = GetParam();
  FakeDisplay display;
  SetImage(100, 80);
  g_showHeader.fontFace = c.fontFace;
  g_showHeader.fontHeight = c.fontHeight;
  g_showHeader.fontWeight = c.fontWeight;
  g_showHeader.italic = c.italic;
  ASSERT_EQ(SetupScene(), 1);
  // For a face number outside 1 to 5 the set-up still succeeds, just without a font, and there is
  // no font object to inspect.
  if (!c.face) {
    EXPECT_EQ(g_bannerFont, nullptr);
    return;
  }
  host::GdiObject* object = host::LookUpObject(g_bannerFont);
  ASSERT_NE(object, nullptr);
  // The kind is checked before the cast below, which does no check of its own and is valid only
  // for a font object.
  ASSERT_EQ(object->kind, host::GdiKind::Font);
  const host::Font* font = static_cast<const host::Font*>(object);
  EXPECT_EQ(font->face, c.face);
  // In GDI a positive height asks for a cell height and a negative one for a character height, so
  // the sign matters as well as the size.
  EXPECT_EQ(font->height, c.height);
  EXPECT_EQ(font->weight, c.weight);
  EXPECT_EQ(font->italic, c.italicFont);
}

// Weight and slant each react to a single value: only weight 2 gives 700, with 0, 1 and 3 giving
// 400, and only italic 1 slants the font. Faces 0 and 6 lie just outside the table on either side.
INSTANTIATE_TEST_SUITE_P(Cases, SceneBannerFont,
                         ::testing::Values(FontCase{"Arial", 1, 50, 1, 0, "Arial", 50, 400, false},
                                           FontCase{"Times", 2, 20, 1, 0, "Times", 20, 400, false},
                                           FontCase{"CourierNew", 3, 12, 1, 0, "Courier New", 12, 400, false},
                                           FontCase{"ComicSans", 4, 100, 1, 0, "Comic Sans MS", 100, 400, false},
                                           FontCase{"Impact", 5, 30, 1, 0, "Impact", 30, 400, false},
                                           FontCase{"FaceZeroMakesNoFont", 0, 50, 1, 0, nullptr, 0, 0, false},
                                           FontCase{"FaceSixMakesNoFont", 6, 50, 1, 0, nullptr, 0, 0, false},
                                           FontCase{"Bold", 1, 50, 2, 0, "Arial", 50, 700, false},
                                           FontCase{"WeightZeroIsNormal", 1, 50, 0, 0, "Arial", 50, 400, false},
                                           FontCase{"WeightThreeIsNormal", 1, 50, 3, 0, "Arial", 50, 400, false},
                                           FontCase{"Italic", 1, 50, 1, 1, "Arial", 50, 400, true},
                                           FontCase{"ItalicTwoIsUpright", 1, 50, 1, 2, "Arial", 50, 400, false},
                                           FontCase{"BoldItalic", 3, 40, 2, 1, "Courier New", 40, 700, true},
                                           // The height byte is taken unsigned: 255 stays a positive cell height.
                                           FontCase{"HeightByteIsUnsigned", 1, 255, 1, 0, "Arial", 255, 400, false}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// Calls CreateBannerFont twice without a set-up in between; the second call must free the first
// font, or each replacement would leak a handle.
TEST(SceneBannerFontAgain, DeletesTheFontItReplaces) {
  FakeDisplay display;
  CreateBannerFont(20, "Arial");
  HFONT first = g_bannerFont;
  ASSERT_NE(host::LookUpObject(first), nullptr);
  CreateBannerFont(30, "Times");
  // The first font is no longer alive (its address may have been reused by the new one).
  if (host::LookUpObject(first)) EXPECT_EQ((HFONT)first, g_bannerFont);
  ASSERT_NE(host::LookUpObject(g_bannerFont), nullptr);
  EXPECT_EQ(static_cast<const host::Font*>(host::LookUpObject(g_bannerFont))->face, "Times");
}

TEST(SceneRelease, GivesBackTheSceneThenTheDisplay) {
  FakeDisplay display;
  SetImage(100, 80, 5);
  g_showHeader.fontFace = 1;
  g_showHeader.fontHeight = 20;
  ASSERT_EQ(SetupScene(), 1);
  // The handle is kept because ReleaseScene sets the global to null; without the copy the test
  // could not tell a deleted font from one merely forgotten.
  HFONT font = g_bannerFont;
  // Drops the set-up's entries so that the comparison sees the releases alone.
  display.device.log.clear();
  ReleaseScene();
  // The scene's surfaces go before the display's, while the device that made them is still there.
  std::vector<std::string> expected = {"surface 1 release", "surface 2 release", "primary release", "back release"};
  EXPECT_EQ(display.device.log, expected);
  EXPECT_EQ(host::LookUpObject(font), nullptr);
  EXPECT_EQ(g_bannerFont, nullptr);
  EXPECT_EQ(lpImage1, nullptr);
  EXPECT_EQ(lpText1, nullptr);
  EXPECT_EQ(lpDD, nullptr);
  EXPECT_EQ(display.palette.releases, 1);
}

}  // namespace
