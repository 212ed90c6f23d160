// Sprite motion: the edge rules, the collision rules and their timing, the clamps, and what each frame draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_scene_fixture.h"

namespace {

using scenetest::FakeDisplay;
using testsupport::DrawCall;
using testsupport::RecordingSurface;

struct State {
  LONG x, y, dx, dy;
  bool operator==(const State& o) const { return x == o.x && y == o.y && dx == o.dx && dy == o.dy; }
};

std::ostream& operator<<(std::ostream& out, const State& s) {
  return out << "(" << s.x << ", " << s.y << ", " << s.dx << ", " << s.dy << ")";
}

struct MotionCase {
  const char* name;
  LONG w, h;
  BYTE collisionOn;
  std::vector<State> start;
  std::vector<std::vector<State>> frames;  // every sprite's state after frame 1, 2, …
};
void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.name; }

class SceneMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(SceneMotion, MovesFrameByFrameAsTheRulesSay) {
  const MotionCase& c = GetParam();
  FakeDisplay display;
  scenetest::SetImage(c.w, c.h);
  g_showHeader.collisionOn = c.collisionOn;
  g_showHeader.spriteCount = (BYTE)c.start.size();
  RecordingSurface image((DWORD)c.w, (DWORD)c.h);
  lpImage1 = &image;
  for (size_t i = 0; i < c.start.size(); i++) {
    g_spriteX[i] = c.start[i].x;
    g_spriteY[i] = c.start[i].y;
    g_spriteDX[i] = c.start[i].dx;
    g_spriteDY[i] = c.start[i].dy;
  }
  for (size_t f = 0; f < c.frames.size(); f++) {
    display.back.calls.clear();
    MoveSprites();
    std::vector<DrawCall> blits = display.back.FastBlits();
    ASSERT_EQ(blits.size(), c.start.size());
    for (size_t i = 0; i < c.start.size(); i++) {
      State now{g_spriteX[i], g_spriteY[i], g_spriteDX[i], g_spriteDY[i]};
      EXPECT_EQ(now, c.frames[f][i]) << "sprite " << i << " after frame " << f + 1;
      // Each sprite is drawn where it has just moved, in the sprites' order.
      EXPECT_EQ(blits[i].x, now.x) << "sprite " << i << " after frame " << f + 1;
      EXPECT_EQ(blits[i].y, now.y) << "sprite " << i << " after frame " << f + 1;
    }
  }
  lpImage1 = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneMotion,
    ::testing::Values(
        // 534 + 100 = 634 is not above 634: on to 537, turned there, back to 534.
        MotionCase{"RightMargin", 100, 100, 0, {{534, 200, 3, 1}}, {{{537, 201, 3, 1}}, {{534, 202, -3, 1}}}},
        // 1 is above 0: no turn; -2 is clamped to 0 with dx kept; at 0 it turns.
        MotionCase{"LeftClamp", 100, 100, 0, {{1, 200, -3, 1}}, {{{0, 201, -3, 1}}, {{3, 202, 3, 1}}}},
        MotionCase{"BottomMargin", 100, 100, 0, {{200, 374, 1, 3}}, {{{201, 377, 1, 3}}, {{202, 374, 1, -3}}}},
        MotionCase{"TopClamp", 100, 100, 0, {{200, 1, 1, -2}}, {{{201, 0, 1, -2}}, {{202, 2, 1, 2}}}},
        // Inside the bottom margin moving up: turned down, clamped to 480 - h, then alternating 377 / 380.
        MotionCase{"BottomAlternation",
                   100,
                   100,
                   0,
                   {{200, 378, 1, -3}},
                   {{{201, 380, 1, 3}}, {{202, 377, 1, -3}}, {{203, 380, 1, 3}}, {{204, 377, 1, -3}}}},
        // Inside the right margin moving left: turned right, then alternating 537 / 536.
        MotionCase{"RightAlternation",
                   100,
                   100,
                   0,
                   {{536, 200, -1, 1}},
                   {{{537, 201, 1, 1}}, {{536, 202, -1, 1}}, {{537, 203, 1, 1}}}},
        // Overlapping sprites pass through each other unless collisionOn is exactly 1.
        MotionCase{"CollisionOff",
                   100,
                   100,
                   0,
                   {{100, 100, 2, 1}, {150, 150, -1, -2}},
                   {{{102, 101, 2, 1}, {149, 148, -1, -2}}}},
        MotionCase{"CollisionTwoIsOff",
                   100,
                   100,
                   2,
                   {{100, 100, 2, 1}, {150, 150, -1, -2}},
                   {{{102, 101, 2, 1}, {149, 148, -1, -2}}}},
        // All bounds are strict: two sprites at the same place leave each other alone.
        MotionCase{"SamePosition",
                   100,
                   100,
                   1,
                   {{100, 100, 2, 1}, {100, 100, -1, -2}},
                   {{{102, 101, 2, 1}, {99, 98, -1, -2}}}},
        // Sprite 0 turns sprite 1 (used in its own turn this frame); sprite 1 turns sprite 0 for the next.
        MotionCase{"WorkedExample",
                   100,
                   100,
                   1,
                   {{100, 100, 2, 1}, {150, 150, -1, -2}},
                   {{{102, 101, -2, -1}, {151, 152, 1, 2}},
                    {{100, 100, -2, -1}, {152, 154, 1, 2}},
                    {{98, 99, -2, -1}, {153, 156, 1, 2}}}},
        // Test A in sprite 0's turn: sprite 1 already moves up and left in the same frame.
        MotionCase{"ChangeUsedLaterInTheSameFrame",
                   100,
                   100,
                   1,
                   {{300, 300, 1, 1}, {250, 250, 1, 1}},
                   {{{301, 301, 1, 1}, {249, 249, -1, -1}}}},
        // Test B (bottom-left corner inside): up and to the right; sprite 1 turns sprite 0 back in return.
        MotionCase{
            "TestB", 100, 100, 1, {{200, 200, 1, 1}, {250, 150, -1, 1}}, {{{201, 201, -1, 1}, {251, 149, 1, -1}}}},
        // Test C (top-right corner inside): down and to the left.
        MotionCase{
            "TestC", 100, 100, 1, {{200, 200, 1, 1}, {150, 250, 1, -1}}, {{{201, 201, 1, -1}, {149, 251, -1, 1}}}},
        // A corner on the border sets off nothing: sprite 1's left edge on sprite 0's right edge.
        MotionCase{"CornerOnTheBorder",
                   100,
                   100,
                   1,
                   {{200, 200, -1, 1}, {300, 250, -1, -1}},
                   {{{199, 201, -1, 1}, {299, 249, -1, -1}}}},
        // Level on one axis (xj = x): nothing in sprite 0's turn; sprite 0 has moved off level when sprite 1
        // looks, and test B turns it.
        MotionCase{"LevelOnOneAxis",
                   100,
                   100,
                   1,
                   {{200, 200, 1, 1}, {200, 250, -1, -1}},
                   {{{201, 201, 1, -1}, {199, 249, -1, -1}}}},
        MotionCase{"LevelOnTheOtherAxis",
                   100,
                   100,
                   1,
                   {{200, 200, 1, 1}, {250, 200, -1, -1}},
                   {{{201, 201, -1, 1}, {249, 199, -1, -1}}}},
        // Sprite 0 turns sprite 1 inwards (test C); sprite 1's own edge rule turns it out again, the move
        // reaches 639 and the clamp sets 638 - w = 636.
        MotionCase{"RightClampAfterACollision",
                   2,
                   2,
                   1,
                   {{637, 100, 3, 1}, {636, 101, 3, 1}},
                   {{{634, 101, -3, 1}, {636, 102, 3, 1}}}}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

struct FlagsCase {
  LONG transparentIndex;
  DWORD flags;
};
void PrintTo(const FlagsCase& c, std::ostream* out) { *out << "transparentIndex " << c.transparentIndex; }

class SceneSpriteBlits : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(SceneSpriteBlits, CopyTheWholePictureWithTheKeyFlagsOfTheShow) {
  FakeDisplay display;
  scenetest::SetImage(40, 30, GetParam().transparentIndex);
  g_showHeader.spriteCount = 2;
  RecordingSurface image(40, 30);
  lpImage1 = &image;
  g_spriteX[0] = 10, g_spriteY[0] = 20, g_spriteDX[0] = 1, g_spriteDY[0] = 1;
  g_spriteX[1] = 300, g_spriteY[1] = 200, g_spriteDX[1] = -1, g_spriteDY[1] = -1;
  MoveSprites();
  std::vector<DrawCall> blits = display.back.FastBlits();
  ASSERT_EQ(blits.size(), 2u);
  for (const DrawCall& blit : blits) {
    EXPECT_EQ(blit.source, &image);
    ASSERT_TRUE(blit.hasRect);
    EXPECT_EQ(blit.rect.left, 0);
    EXPECT_EQ(blit.rect.top, 0);
    EXPECT_EQ(blit.rect.right, 40);
    EXPECT_EQ(blit.rect.bottom, 30);
    EXPECT_EQ(blit.flags, GetParam().flags);
  }
  lpImage1 = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneSpriteBlits,
                         ::testing::Values(FlagsCase{kNoColorKey, DDBLTFAST_WAIT}, FlagsCase{0, DDBLTFAST_SRCCOLORKEY},
                                           FlagsCase{194, DDBLTFAST_SRCCOLORKEY},
                                           FlagsCase{1000, DDBLTFAST_SRCCOLORKEY}));

struct PartCase {
  LONG w, x, dx;
  LONG drawnX, drawnWidth;  // where the sprite is drawn, and how much of its width
};
void PrintTo(const PartCase& c, std::ostream* out) { *out << "w " << c.w << " at " << c.x << " dx " << c.dx; }

class SceneSpritePart : public ::testing::TestWithParam<PartCase> {};

// Collisions can leave a sprite reaching past the right edge; BltFast would refuse the whole of it.
TEST_P(SceneSpritePart, DrawsWhatLiesOnTheBackBuffer) {
  const PartCase& c = GetParam();
  FakeDisplay display;
  scenetest::SetImage(c.w, 100);
  g_showHeader.spriteCount = 1;
  RecordingSurface image((DWORD)c.w, 100);
  lpImage1 = &image;
  g_spriteX[0] = c.x, g_spriteY[0] = 200, g_spriteDX[0] = c.dx, g_spriteDY[0] = 1;
  MoveSprites();
  std::vector<DrawCall> blits = display.back.FastBlits();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].x, c.drawnX);
  EXPECT_EQ(blits[0].rect.left, 0);
  EXPECT_EQ(blits[0].rect.top, 0);
  EXPECT_EQ(blits[0].rect.right, c.drawnWidth);
  EXPECT_EQ(blits[0].rect.bottom, 100);
  lpImage1 = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneSpritePart,
                         ::testing::Values(
                             // Turned by the edge rule, still 43 pixels past the edge: 257 of 300 drawn.
                             PartCase{300, 386, 3, 383, 257}, PartCase{300, 600, 1, 599, 41},
                             // Exactly up to the edge: the whole picture.
                             PartCase{619, 20, -1, 21, 619}, PartCase{619, 21, -2, 23, 617},
                             // The clamp at 639 brings it back to 638 - w, whole again.
                             PartCase{300, 637, -3, 338, 300}));

struct BigCase {
  LONG w, h;
};
void PrintTo(const BigCase& c, std::ostream* out) { *out << c.w << " x " << c.h; }

class SceneBigPictures : public ::testing::TestWithParam<BigCase> {};

// Every sprite of every picture size the header takes is drawn on the back buffer in every frame from the
// first: whole and bouncing inside the screen without collisions, clipped to the back buffer at worst with.
TEST_P(SceneBigPictures, StayOnTheBackBufferFromTheFirstFrame) {
  const BigCase& c = GetParam();
  for (BYTE collisionOn : {0, 1}) {
    for (DWORD seed : {1u, 913u, 4242u}) {
      FakeDisplay display;
      scenetest::SetImage(c.w, c.h);
      g_showHeader.spriteCount = 20;
      g_showHeader.collisionOn = collisionOn;
      RecordingSurface image((DWORD)c.w, (DWORD)c.h);
      lpImage1 = &image;
      StartRandom(seed);
      StartSprites(c.w, c.h);
      for (int f = 0; f < 2000; f++) {
        display.back.calls.clear();
        MoveSprites();
        std::vector<DrawCall> blits = display.back.FastBlits();
        ASSERT_EQ(blits.size(), 20u);
        for (const DrawCall& b : blits) {
          LONG drawn = b.rect.right - b.rect.left;
          SCOPED_TRACE("collisionOn " + std::to_string(collisionOn) + ", seed " + std::to_string(seed) + ", frame " +
                       std::to_string(f + 1));
          ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.x + drawn <= 640 && b.y + c.h <= 480) << b.x << ", " << b.y;
          ASSERT_EQ(b.rect.bottom - b.rect.top, c.h);
          if (collisionOn == 0) ASSERT_EQ(drawn, c.w) << "at " << b.x;
          ASSERT_GT(drawn, 0);
        }
      }
      lpImage1 = nullptr;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneBigPictures,
                         ::testing::Values(BigCase{300, 100}, BigCase{317, 100}, BigCase{318, 100}, BigCase{400, 300},
                                           BigCase{579, 100}, BigCase{618, 478}, BigCase{619, 479}));

TEST(SceneSpriteCount, MoreThanTwentyMovesAndDrawsTheFirstTwenty) {
  FakeDisplay display;
  scenetest::SetImage(10, 10);
  RecordingSurface image(10, 10);
  lpImage1 = &image;
  for (int count : {0, 1, 20, 21, 255}) {
    g_showHeader.spriteCount = (BYTE)count;
    for (int i = 0; i < 20; i++) g_spriteX[i] = 100 + 20 * i, g_spriteY[i] = 100, g_spriteDX[i] = 1, g_spriteDY[i] = 1;
    display.back.calls.clear();
    MoveSprites();
    size_t played = count > 20 ? 20 : count;
    EXPECT_EQ(display.back.FastBlits().size(), played) << count;
    for (int i = 0; i < 20; i++) EXPECT_EQ(g_spriteX[i], 100 + 20 * i + (i < (int)played ? 1 : 0)) << count;
  }
  lpImage1 = nullptr;
}

TEST(SceneFrame, ClearsMovesDrawsTheBannerAndPresentsInThisOrder) {
  FakeDisplay display;
  scenetest::SetImage(10, 10, 3);
  g_showHeader.spriteCount = 2;
  g_showHeader.textPlace = 3;
  g_backgroundIndex = 7;
  g_textKeyIndex = 194;
  g_scrollX = 100;
  g_textSize = SIZE{50, 20};
  RecordingSurface image(10, 10, &display.device.log, "image");
  RecordingSurface text(640, 480, &display.device.log, "text");
  lpImage1 = &image;
  lpText1 = &text;
  g_displayMode = kDisplayFullScreen;  // presented by a flip, as the show runs
  g_spriteX[0] = 10, g_spriteY[0] = 20, g_spriteDX[0] = 1, g_spriteDY[0] = 1;
  g_spriteX[1] = 30, g_spriteY[1] = 40, g_spriteDX[1] = -1, g_spriteDY[1] = 1;
  RenderFrame();
  // The text surface refuses its device context here, so the banner step draws no letters.
  std::vector<std::string> expected = {"back fill 7",   "back fast 11,21 image", "back fast 29,41 image",
                                       "text fill 194", "back fast 0,460 text",  "primary flip"};
  EXPECT_EQ(display.device.log, expected);

  // With no sprites the frame still clears, runs the banner step and presents.
  display.device.log.clear();
  g_showHeader.spriteCount = 0;
  RenderFrame();
  expected = {"back fill 7", "text fill 194", "back fast 0,460 text", "primary flip"};
  EXPECT_EQ(display.device.log, expected);
  lpImage1 = nullptr;
  lpText1 = nullptr;
}

}  // namespace
