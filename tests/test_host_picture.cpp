// The host screen's picture: an 8-bit frame through its palette into 32-bit destinations of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/host/picture.h"

namespace {

using host::Placement;

constexpr uint32_t kUnwritten = 0xDEADBEEFu;

// A frame whose every pixel tells where it is, and colours that are the indices themselves plus a mark.
struct Frame {
  int width, height;
  LONG pitch;
  std::vector<BYTE> pixels;
  Frame(int w, int h) : width(w), height(h), pitch(w + 16), pixels((size_t)(w + 16) * h, 0xEE) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) pixels[(size_t)y * pitch + x] = (BYTE)((x * 7 + y * 13) % 251);
  }
  BYTE At(int x, int y) const { return pixels[(size_t)y * pitch + x]; }
};

uint32_t Colour(int index) { return 0xFF000000u | (uint32_t)index << 8 | 1; }

TEST(HostPicture, LetterboxKeepsTheAspectAndCentres) {
  struct Case {
    int width, height, destWidth, destHeight;
    Placement expected;
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}}, {640, 480, 1920, 1080, {240, 0, 1440, 1080}},
      {640, 480, 150, 100, {8, 0, 133, 100}}, {640, 480, 800, 1000, {0, 200, 800, 600}},
      {640, 480, 1, 1, {0, 0, 1, 1}},         {640, 480, 0, 480, {0, 0, 0, 0}},
      {619, 1, 100, 100, {0, 49, 100, 1}},
  };
  for (const Case& c : cases) {
    Placement p = host::Letterbox(c.width, c.height, c.destWidth, c.destHeight);
    SCOPED_TRACE(std::to_string(c.destWidth) + "x" + std::to_string(c.destHeight));
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
  }
}

// Every destination pixel is written: the picture's with the nearest frame pixel's colour, the bars
// black; with the processor's shuffles and with the plain loop that stands for them elsewhere.
TEST(HostPicture, DrawWritesEveryPixelOnceWithTheNearestFramePixel) {
  Frame frame(640, 480);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) colours[i] = Colour(i);
  const int sizes[][2] = {{640, 480},  {1920, 1080}, {150, 100}, {800, 1000},  {333, 251},
                          {1280, 960}, {641, 481},   {600, 450}, {3840, 2160}, {1021, 700}};
  for (bool shuffles : {true, false}) {
    host::PictureScaler scaler(shuffles);
    for (const auto& size : sizes) {
      int w = size[0], h = size[1];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (shuffles ? "" : ", the plain loop"));
      int destPitch = w * 4 + 12;  // a pitch wider than the row, as framebuffers have
      std::vector<uint32_t> dest((size_t)destPitch / 4 * h, kUnwritten);
      Placement p = scaler.Draw(frame.pixels.data(), frame.pitch, frame.width, frame.height, 0, 0, frame.width,
                                frame.height, colours, dest.data(), destPitch, w, h);
      Placement expected = host::Letterbox(640, 480, w, h);
      EXPECT_EQ(p.x, expected.x);
      EXPECT_EQ(p.width, expected.width);
      int wrong = 0;
      for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
          uint32_t got = dest[(size_t)y * (destPitch / 4) + x];
          bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
          uint32_t want = 0;
          if (inside) {
            int fx = (int)((int64_t)(x - p.x) * 640 / p.width), fy = (int)((int64_t)(y - p.y) * 480 / p.height);
            want = colours[frame.At(fx, fy)];
          }
          if (got != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got;
        }
        // The pitch's padding is not the picture's.
        for (int x = w; x < destPitch / 4; x++) EXPECT_EQ(dest[(size_t)y * (destPitch / 4) + x], kUnwritten);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The windowed variant shows a client area's part of the desktop one to one; what lies off the desktop is black.
TEST(HostPicture, ASourceRectanglePartlyOffTheFrameShowsBlackThere) {
  Frame frame(64, 48);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) colours[i] = Colour(i);
  host::PictureScaler scaler;
  const int sx = -4, sy = -22, w = 40, h = 30;
  std::vector<uint32_t> dest((size_t)w * h, kUnwritten);
  scaler.Draw(frame.pixels.data(), frame.pitch, frame.width, frame.height, sx, sy, w, h, colours, dest.data(), w * 4, w,
              h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int fx = sx + x, fy = sy + y;
      bool onFrame = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
      ASSERT_EQ(dest[(size_t)y * w + x], onFrame ? colours[frame.At(fx, fy)] : 0u) << x << "," << y;
    }
}

TEST(HostPicture, APointOfTheWindowIsThePixelOfTheModeItShowsHeldInsideIt) {
  Placement p = host::Letterbox(640, 480, 1920, 1080);  // bars 240 wide at both sides
  struct Case {
    int x, y, frameX, frameY;
  };
  const Case cases[] = {
      {240, 0, 0, 0}, {1679, 1079, 639, 479}, {0, 500, 0, 222}, {1919, 0, 639, 0}, {960, 540, 320, 240}};
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    host::DestinationToFrame(p, 640, 480, &x, &y);
    EXPECT_EQ(x, c.frameX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.frameY) << c.x << "," << c.y;
  }
}

// The bars are written once for a destination and kept: a later frame into the same one leaves them
// alone, while RepaintBars, another size or another pitch of the same memory gets them written again.
TEST(HostPicture, TheBarsAreWrittenForANewDestinationOrWhenAskedAndKeptOtherwise) {
  Frame frame(640, 480);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) colours[i] = Colour(i);
  const int w = 1920, h = 1080;
  std::vector<uint32_t> dest((size_t)w * h, kUnwritten);
  host::PictureScaler scaler;
  auto draw = [&](int width, int height) {
    return scaler.Draw(frame.pixels.data(), frame.pitch, frame.width, frame.height, 0, 0, frame.width, frame.height,
                       colours, dest.data(), width * 4, width, height);
  };
  // The bars of a width x height destination at p: how many of their pixels are black.
  auto blackBars = [&](const Placement& p, int width, int height) {
    int black = 0, bars = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height) {
          bars++;
          black += dest[(size_t)y * width + x] == 0;
        }
    return std::make_pair(black, bars);
  };
  Placement p = draw(w, h);
  auto [black, bars] = blackBars(p, w, h);
  ASSERT_GT(bars, 0);
  EXPECT_EQ(black, bars);
  std::fill(dest.begin(), dest.end(), kUnwritten);
  draw(w, h);
  EXPECT_EQ(blackBars(p, w, h).first, 0) << "the bars were written again";
  EXPECT_NE(dest[(size_t)(h / 2) * w + w / 2], kUnwritten) << "the picture was not drawn";
  scaler.RepaintBars();
  draw(w, h);
  EXPECT_EQ(blackBars(p, w, h).first, bars) << "RepaintBars";
  // The same memory as a destination of another shape: its own bars, all of them.
  std::fill(dest.begin(), dest.end(), kUnwritten);
  Placement q = draw(1000, 1080);
  auto [qBlack, qBars] = blackBars(q, 1000, 1080);
  ASSERT_GT(qBars, 0);
  EXPECT_EQ(qBlack, qBars) << "another shape";
}

}  // namespace
