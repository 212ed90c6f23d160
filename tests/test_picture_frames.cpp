// A frame of an animated GIF or WebP as a viewer shows it: composed over the frames before it,
// each disposed of as the file says, WebP's blending as libwebp's own animation decoder does it.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstring>

#include "tests/support/picture_maker.h"
#include "tools/picture_input.h"

namespace {

using testsupport::GifFrame;
using testsupport::RgbaImage;
using testsupport::WebpFrame;

// Checks the pixels DecodePicture gives for a chosen frame of an animation. Small animations are
// encoded in memory, Decode composes the frame asked for, and At picks single pixels out of it to
// compare as Rgba values. The GIF tests state the expected colours by hand, while the WebP test
// takes them from libwebp's own animation decoder and compares every channel.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Lets a failed comparison print the colour. The channels are int because uint8_t would be
// streamed as characters.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Does no bounds check, so callers first assert the picture's size; after a failed decode it could
// read past the pixels.
Rgba At(const showtool::RgbaPicture& picture, int x, int y) {
  const uint8_t* p = &picture.rgba[((size_t)y * picture.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A failed decode is recorded but still returns the picture, so the test goes on to its own size
// check.
showtool::RgbaPicture Decode(const std::vector<uint8_t>& bytes, int frame) {
  showtool::RgbaPicture picture;
  std::string error;
  EXPECT_TRUE(showtool::DecodePicture(bytes, frame, 640, 480, picture, error)) << error;
  return picture;
}

GifFrame Filled(int left, int top, int width, int height, uint8_t index, int disposal) {
  return {left, top, width, height, std::vector<uint8_t>((size_t)width * height, index), disposal, -1};
}

// Index 1 red, 2 blue, 3 green.
const uint8_t kPalette[768] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0};
// kClear is fully see-through, which differs from palette entry 0, an opaque black.
const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};

struct GifCase {
  const char* name;
  int disposal;  // of the blue frame between a red screen and a green pixel
  int frame;     // the frame asked for
  Rgba underBlue;
};

// The blue frame covers x and y from 1 to 2 on a 5 x 4 red screen. Its disposal takes effect only
// when the next frame is drawn: asking for frame 2 shows the result, asking for frame 1 still
// shows blue even with disposal 3.
TEST(PictureFrames, AGifFrameIsComposedOverTheFramesBeforeItAsEachIsDisposedOf) {
  const GifCase cases[] = {
      {"Kept", 1, 2, kBlue},
      {"Unspecified", 0, 2, kBlue},
      {"ClearedToTheBackground", 2, 2, kClear},
      {"RestoredToWhatWasBefore", 3, 2, kRed},
      {"TheFrameAskedForIsNotDisposedOf", 3, 1, kBlue},
  };
  for (const GifCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> gif = testsupport::EncodeGifFrames(
        5, 4, kPalette, {Filled(0, 0, 5, 4, 1, 1), Filled(1, 1, 2, 2, 2, c.disposal), Filled(0, 0, 1, 1, 3, 0)});
    ASSERT_FALSE(gif.empty());
    const showtool::RgbaPicture picture = Decode(gif, c.frame);
    ASSERT_EQ(picture.width, 5);
    ASSERT_EQ(picture.height, 4);
    EXPECT_EQ(At(picture, 1, 1), c.underBlue);
    EXPECT_EQ(At(picture, 2, 2), c.underBlue);
    // The green pixel belongs to frame 2, so its absence in frame 1 shows that composing stopped
    // at the frame asked for.
    EXPECT_EQ(At(picture, 0, 0), c.frame == 2 ? kGreen : kRed);
    // Disposal may change only the frame's own rectangle, and x = 3 is the first column outside
    // it.
    EXPECT_EQ(At(picture, 3, 1), kRed) << "beside the blue frame";
    EXPECT_EQ(At(picture, 4, 3), kRed);
  }
}

// Moves image `image` of a GIF to left, top: giflib writes only images that lie on the screen.
void MoveImage(std::vector<uint8_t>& gif, int image, int left, int top) {
  // Skips the 13 bytes of header and screen descriptor and the full 256-colour table. The walk
  // expects a well-formed GIF with that table and no colour tables of its own per image.
  size_t at = 13 + 768;
  for (int seen = -1; at < gif.size(); at++) {
    if (gif[at] == 0x21) {  // an extension: its label, then sub-blocks
      at += 2;
      while (gif[at]) at += gif[at] + 1;
      // The position is now on the zero that ends the sub-blocks; the loop's own step moves past
      // it.
      continue;
    }
    if (gif[at] != 0x2C) break;
    if (++seen == image) {
      // Left and top are two bytes each, low byte first, right after the image separator. The
      // file's length does not change, so later images stay where they were.
      gif[at + 1] = (uint8_t)left, gif[at + 2] = (uint8_t)(left >> 8);
      gif[at + 3] = (uint8_t)top, gif[at + 4] = (uint8_t)(top >> 8);
      return;
    }
    at += 11;  // past the descriptor and the code size, to the data's sub-blocks
    while (gif[at]) at += gif[at] + 1;
  }
  ADD_FAILURE() << "no image " << image;
}

TEST(PictureFrames, AGifFrameOffTheScreenIsDrawnOnlyWhereItOverlapsIt) {
  std::vector<uint8_t> gif = testsupport::EncodeGifFrames(
      5, 4, kPalette, {Filled(0, 0, 5, 4, 1, 1), Filled(0, 0, 2, 2, 2, 3), Filled(0, 0, 2, 2, 3, 1)});
  ASSERT_FALSE(gif.empty());
  // At 4,3 the 2 x 2 frame would reach x = 5 and y = 4, so only pixel 4,3 lies on the 5 x 4
  // screen.
  MoveImage(gif, 1, 4, 3);  // one pixel of it on the screen
  MoveImage(gif, 2, 9, 9);  // none
  const showtool::RgbaPicture one = Decode(gif, 1), two = Decode(gif, 2);
  ASSERT_EQ(one.width * one.height, 20);
  EXPECT_EQ(At(one, 4, 3), kBlue);
  EXPECT_EQ(At(one, 3, 3), kRed);
  ASSERT_EQ(two.width * two.height, 20);
  // All red proves two things: disposal 3 gave pixel 4,3 its red back, and the green frame at 9,9
  // left no mark.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(At(two, x, y), kRed) << x << "," << y;
}

RgbaImage Plain(int width, int height, Rgba colour) {
  RgbaImage image;
  image.width = width, image.height = height;
  for (int i = 0; i < width * height; i++)
    image.rgba.insert(image.rgba.end(), {(uint8_t)colour.r, (uint8_t)colour.g, (uint8_t)colour.b, (uint8_t)colour.a});
  return image;
}

// Every frame as libwebp's animation decoder composes it.
std::vector<std::vector<uint8_t>> LibwebpFrames(const std::vector<uint8_t>& bytes) {
  // WebPData only points at the bytes, so they have to outlive the decoder.
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info;
  std::vector<std::vector<uint8_t>> frames;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) return frames;
  uint8_t* pixels = nullptr;
  int timestamp = 0;
  // The decoder owns the pixel buffer and reuses it for the next frame, so each canvas is copied
  // out here.
  while (WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
    frames.emplace_back(pixels, pixels + (size_t)info.canvas_width * info.canvas_height * 4);
  WebPAnimDecoderDelete(decoder);
  return frames;
}

struct WebpCase {
  const char* name;
  std::vector<WebpFrame> frames;
};

TEST(PictureFrames, AWebpFrameIsComposedAsLibwebpComposesIt) {
  // Half blue over opaque red gives about (127,0,128,255). Over the faint red the alpha also
  // grows, to about 178, and the colours are weighted by their share of it.
  const Rgba halfBlue{0, 0, 255, 128}, faintRed{255, 0, 0, 100};
  auto frame = [](int left, int top, RgbaImage image, bool blend, bool dispose) {
    return WebpFrame{left, top, std::move(image), blend, dispose};
  };
  // Offsets are even because WebP stores them halved. In the disposal case the last frame avoids
  // the cleared square, so the see-through hole remains visible in the result.
  const WebpCase cases[] = {
      {"BlendedOverAnOpaqueFrame",
       {frame(0, 0, Plain(6, 4, kRed), false, false), frame(2, 2, Plain(2, 2, halfBlue), true, false),
        frame(0, 0, Plain(2, 2, kGreen), true, false)}},
      {"InPlaceOfTheFrameBefore",
       {frame(0, 0, Plain(6, 4, kRed), false, false), frame(2, 2, Plain(2, 2, halfBlue), false, false),
        frame(0, 0, Plain(2, 2, kGreen), true, false)}},
      {"DisposedOfAfterItsTime",
       {frame(0, 0, Plain(6, 4, kRed), false, false), frame(2, 2, Plain(2, 2, halfBlue), true, true),
        frame(4, 0, Plain(2, 2, kGreen), true, false)}},
      {"BlendedOverASeeThroughFrame",
       {frame(0, 0, Plain(6, 4, faintRed), false, false), frame(2, 0, Plain(4, 4, halfBlue), true, false),
        frame(0, 2, Plain(2, 2, kGreen), false, true)}},
  };
  for (const WebpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> webp = testsupport::EncodeAnimatedWebp(6, 4, c.frames);
    const std::vector<std::vector<uint8_t>> expected = LibwebpFrames(webp);
    // Also catches a decoder that could not be made, since LibwebpFrames then returns no frames.
    ASSERT_EQ(expected.size(), c.frames.size());
    for (int k = 0; k < (int)expected.size(); k++) {
      // Each frame is decoded from the file anew, so asking for frame 2 has to compose frames 0
      // and 1 by itself.
      const showtool::RgbaPicture picture = Decode(webp, k);
      ASSERT_EQ(picture.width, 6);
      ASSERT_EQ(picture.height, 4);
      EXPECT_EQ(picture.frames, 3);
      // A difference of 1 is allowed for rounding in the blend. The size checks above keep the
      // index inside the picture.
      for (size_t i = 0; i < expected[k].size(); i++)
        ASSERT_NEAR(picture.rgba[i], expected[k][i], 1)
            << "frame " << k << ", pixel " << i / 4 << ", channel " << i % 4;
    }
  }
}

}  // namespace
