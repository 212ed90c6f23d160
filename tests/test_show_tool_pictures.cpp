// quillbrook-show pack with ordinary pictures: each format in, read back through the player's own
// decoder and palette loader, with the colours it reserves and the defaults a user expects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/modes.h"
#include "image/gif.h"
#include "show/show_block.h"
#include "tests/support/picture_maker.h"
#include "tests/test_show_tool_common.h"
#include "tests/test_show_tool_packed.h"

namespace {

using showtest::Bytes;
using showtest::Contrast;
using showtest::Pack;
using showtest::PackedShow;
using testsupport::RgbaImage;

// The mean difference per channel between the shown picture and the source, over opaque pixels,
// the source scaled by sampling when the show is smaller.
double MeanError(const PackedShow& show, const RgbaImage& source) {
  const int w = show.header.images[0].width, h = show.header.images[0].height;
  double total = 0;
  long count = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Maps a shown pixel back to the source in whole numbers. With 2000 pixels shown as 222, x =
      // 221 reads column 442000 / 222 = 1990, so the result stays inside the source.
      const uint8_t* s = source.At(x * source.width / w, y * source.height / h);
      // Pixels less than half opaque have no colour to compare in the show; PngWithAlpha and
      // WebpWithAlpha check them by index instead.
      if (s[3] < 128) continue;
      const PALETTEENTRY& c = show.Colour(x, y);
      total += std::abs(c.peRed - s[0]) + std::abs(c.peGreen - s[1]) + std::abs(c.peBlue - s[2]);
      count += 3;
    }
  // A source without opaque pixels counts nothing and gives 0 rather than a division by zero.
  return count ? total / count : 0;
}

// One picture on its way through the tool: make draws it, encode turns it into file bytes, and
// file is the name it is saved under. The remaining members say how to pack it and what must come
// back.
struct PictureCase {
  const char* name;
  std::function<RgbaImage()> make;
  std::function<Bytes(const RgbaImage&)> encode;
  const char* file;
  std::vector<std::string> options;
  int width, height;  // the show's picture
  bool seeThrough;    // the right half of the source is clear
  // The bound leaves room for what the format, the reduction to a palette and the scaling lose, so
  // it differs from case to case.
  double maxError;    // mean difference per channel
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// Clears the right half with a mix of alpha values, 100 in the columns divisible by 3 and 0 in the
// others. Both lie below 128, so the tool must treat the partly clear pixels as see-through too.
RgbaImage HalfClear(RgbaImage image) {
  for (int y = 0; y < image.height; y++)
    for (int x = image.width / 2; x < image.width; x++) image.At(x, y)[3] = x % 3 == 0 ? 100 : 0;
  return image;
}

// The second frame of an animation, drawn over the first.
Bytes SecondFrameMatters(const RgbaImage& image) {
  // The first frame is the same picture with its red channel inverted. Frames count from 0, so
  // --frame 1 picks the true picture; taking frame 0 would make the mean error large.
  RgbaImage first = image;
  for (size_t i = 0; i < first.rgba.size(); i += 4) first.rgba[i] = 255 - first.rgba[i];
  return testsupport::EncodeAnimatedGif({first, image});
}

std::vector<PictureCase> PictureCases() {
  // Returns a function rather than a picture, so the large photos are drawn when their test runs
  // and not while the tests are being registered.
  auto photo = [](int w, int h) { return [w, h] { return testsupport::MakePhoto(w, h); }; };
  auto gif = [](const RgbaImage& image) { return testsupport::EncodeAnimatedGif({image}); };
  // The sizes follow from the screen area of 619 x 479. A 2000 x 1500 photo fitted to it is 619
  // wide and 619 * 1500 / 2000 = 464 high. A size given with --size is taken as it is, even where
  // it changes the proportions: 300 x 200 becomes 150 x 50.
  return {
      {"PngWithAlpha",
       [] { return HalfClear(testsupport::MakePhoto(120, 80)); },
       testsupport::EncodePng,
       "a.png",
       {},
       120,
       80,
       true,
       6},
      {"Jpeg",
       photo(160, 120),
       [](const RgbaImage& i) { return testsupport::EncodeJpeg(i); },
       "a.jpg",
       {},
       160,
       120,
       false,
       8},
      {"Bmp", photo(64, 48), testsupport::EncodeBmp, "a.bmp", {}, 64, 48, false, 6},
      {"WebpWithAlpha",
       [] { return HalfClear(testsupport::MakePhoto(90, 60)); },
       testsupport::EncodeWebpLossless,
       "a.webp",
       {},
       90,
       60,
       true,
       6},
      {"AnimatedGifSecondFrame", photo(80, 50), SecondFrameMatters, "a.gif", {"--frame", "1"}, 80, 50, false, 20},
      {"GifWithoutTrailer",
       photo(70, 40),
       [gif](const RgbaImage& i) {
         // The last byte of a GIF is its trailer, so removing it leaves complete image data with
         // no end mark. The helper is captured by value because this lambda outlives the function
         // that builds the list.
         Bytes bytes = gif(i);
         bytes.pop_back();
         return bytes;
       },
       "a.gif",
       {},
       70,
       40,
       false,
       20},
      // Four copies of a photo larger than the screen get room to move apart; --fit fills the screen.
      {"LargePhotoAsASprite", photo(2000, 1500), testsupport::EncodePng, "big.png", {}, 222, 166, false, 12},
      {"LargePhotoFitted", photo(2000, 1500), testsupport::EncodePng, "big.png", {"--fit"}, 619, 464, false, 10},
      {"ChosenSize", photo(300, 200), testsupport::EncodePng, "a.png", {"--size", "150x50"}, 150, 50, false, 14},
      {"OnePixel", photo(1, 1), testsupport::EncodePng, "one.png", {}, 1, 1, false, 1},
  };
}

class PictureTest : public testing::TestWithParam<PictureCase> {};

// The source is kept next to the packed show so that the two can be compared pixel by pixel. Size
// and error come first, then transparency, the chosen colours, and what the tool printed.
TEST_P(PictureTest, PacksSoThatThePlayerShowsThePictureAndTheMessage) {
  const PictureCase& c = GetParam();
  const std::string dir = testsupport::ScratchDirectory("pictures");
  const RgbaImage source = c.make();
  const PackedShow show = Pack(dir, c.file, c.encode(source), c.options);
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const ShowHeader& h = show.header;
  ASSERT_EQ(h.images[0].width, c.width);
  ASSERT_EQ(h.images[0].height, c.height);
  EXPECT_LE(MeanError(show, source), c.maxError);

  if (c.seeThrough) {
    // Without a transparent index the loop below would compare each pixel with 999, which no pixel
    // can equal.
    ASSERT_NE(h.images[0].transparentIndex, 999);
    // The comparison works both ways: a pixel has the transparent index exactly when it lies in
    // the right half. An opaque pixel that was given that index by mistake would become a hole,
    // and it fails here too.
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        ASSERT_EQ(show.Index(x, y) == h.images[0].transparentIndex, x >= c.width / 2) << x << "," << y;
  } else {
    EXPECT_EQ(h.images[0].transparentIndex, 999) << "a picture without see-through parts keeps every pixel";
  }
  // The message reads against the background, and the background does not swallow the picture.
  EXPECT_EQ(h.fixedBackground, 1);
  // 4.5 is the WCAG minimum for normal text, and the same limit below which the tool prints its
  // contrast warning.
  EXPECT_GE(Contrast(show.palette[h.textColorIndex], show.palette[h.backgroundIndex]), 4.5);
  EXPECT_NE(h.textColorIndex, 194);
  // Notes are allowed, as for a scaled picture, but the default colours must not lead to a
  // warning.
  EXPECT_EQ(show.run.err.find("warning"), std::string::npos) << show.run.err;
  // Among these cases the photos of 2000 x 1500 exceed the limit, so the width alone decides. The
  // check below requires the note for them and its absence for the rest.
  const bool scaled = source.width > 619;
  EXPECT_EQ(show.run.err.find("note: the picture is 2000 x 1500, more than the player's 619 x 479: scaled to " +
                              std::to_string(c.width) + " x " + std::to_string(c.height)) != std::string::npos,
            scaled)
      << show.run.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureTest, testing::ValuesIn(PictureCases()),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(ShowToolColours, ColoursGivenAsColoursAreExactEntriesAndIndicesStillWork) {
  const std::string dir = testsupport::ScratchDirectory("colours");
  // A half-clear picture needs a transparent index as well, so three reserved entries have to
  // exist side by side without sharing a place.
  const Bytes png = testsupport::EncodePng(HalfClear(testsupport::MakePhoto(100, 60, 3)));
  const PackedShow show = Pack(dir, "a.png", png, {"--text-colour", "#ffd700", "--background", "#000020"});
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const PALETTEENTRY& text = show.palette[show.header.textColorIndex];
  const PALETTEENTRY& back = show.palette[show.header.backgroundIndex];
  // Joins the channels to one number, red highest, so that it can be compared with the colour as
  // written on the command line.
  EXPECT_EQ((int)text.peRed << 16 | text.peGreen << 8 | text.peBlue, 0xffd700);
  EXPECT_EQ((int)back.peRed << 16 | back.peGreen << 8 | back.peBlue, 0x000020);
  EXPECT_EQ(show.header.fixedBackground, 1);
  // The letters are drawn in the first entry of their colour: it must be the text colour's own.
  for (int i = 0; i < show.header.textColorIndex; i++)
    EXPECT_FALSE(show.palette[i].peRed == 0xff && show.palette[i].peGreen == 0xd7 && show.palette[i].peBlue == 0) << i;
  EXPECT_NE(show.header.images[0].transparentIndex, show.header.textColorIndex);
  EXPECT_NE(show.header.images[0].transparentIndex, show.header.backgroundIndex);

  // The same picture with plain indices: 7 and 9 must reach the header unchanged, and none
  // overrides the clear half of the picture.
  const PackedShow byIndex =
      Pack(dir, "a.png", png, {"--text-colour", "7", "--background", "9", "--transparent", "none"});
  ASSERT_EQ(byIndex.run.exitCode, 0) << byIndex.run.err;
  EXPECT_EQ(byIndex.header.textColorIndex, 7);
  EXPECT_EQ(byIndex.header.backgroundIndex, 9);
  EXPECT_EQ(byIndex.header.images[0].transparentIndex, 999);
}

TEST(ShowToolColours, APairBelowTheReadableContrastIsWarnedAboutWithItsRatio) {
  const std::string dir = testsupport::ScratchDirectory("contrast");
  // The background is nearly black. Its luminance is about 0.0016, so the ratio to black is 0.0516
  // / 0.05 = 1.03, which the message shows as 1.0.
  const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(testsupport::MakePhoto(40, 30)),
                               {"--text-colour", "#000000", "--background", "#030606"});
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  EXPECT_NE(show.run.err.find("warning: the text colour #000000 on the background #030606 has a contrast of 1.0:1, "
                              "below the 4.5:1 that reads easily"),
            std::string::npos)
      << show.run.err;
}

TEST(ShowToolColours, AGifsOwnSeeThroughIndexIsTheShowsAndOneWithoutHasNone) {
  const std::string dir = testsupport::ScratchDirectory("gif-see-through");
  testsupport::Picture picture = testsupport::MakePicture(30, 20, 8, false);
  // Gives every second pixel index 2, so the index marked below is one the picture really uses.
  for (size_t i = 0; i < picture.pixels.size(); i += 2) picture.pixels[i] = 2;
  const PackedShow marked =
      Pack(dir, "marked.gif", showtest::EncodeShaped(picture, {.gceTransparent = 2}), {"--sprites", "3"});
  ASSERT_EQ(marked.run.exitCode, 0) << marked.run.err;
  EXPECT_EQ(marked.header.images[0].transparentIndex, 2);
  // Without a mark every pixel stays, index 250 included.
  const PackedShow plain = Pack(dir, "plain.gif", testsupport::EncodeGif(picture));
  ASSERT_EQ(plain.run.exitCode, 0) << plain.run.err;
  EXPECT_EQ(plain.header.images[0].transparentIndex, 999);
  // Compares indices and not colours, so a renumbered palette would fail even if the picture
  // looked the same.
  EXPECT_EQ(plain.pixels, picture.pixels) << "a GIF that fits keeps its own pixels";
}

TEST(ShowToolColours, APictureMostlyOfItsDarkestColourGetsABackgroundItStandsOutFrom) {
  const std::string dir = testsupport::ScratchDirectory("dark-sprite");
  RgbaImage silhouette = testsupport::MakePhoto(50, 50);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 50; x++) {
      uint8_t* p = silhouette.At(x, y);
      // A disc around (25, 25) of the pixels less than 20 away, since 20 * 20 = 400.
      const bool inside = (x - 25) * (x - 25) + (y - 25) * (y - 25) < 400;
      // The disc is black apart from column 25, which is a light grey, so the picture has more
      // than one opaque colour. The grey outside the disc is fully clear and should not count
      // towards its colours.
      p[0] = p[1] = p[2] = inside && x != 25 ? 0 : 200;
      p[3] = inside ? 255 : 0;
    }
  const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(silhouette));
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const PALETTEENTRY& back = show.palette[show.header.backgroundIndex];
  // The sum reaches 765 just when all three channels are 255, so this asks for pure white.
  EXPECT_EQ((int)back.peRed + back.peGreen + back.peBlue, 3 * 255) << "black on white, not black on black";
  EXPECT_NE(show.run.err.find("of the picture hardly stands out from its darkest colour #000000, so the background is "
                              "#ffffff"),
            std::string::npos)
      << show.run.err;
}

TEST(ShowToolColours, TheMessageStaysReadableOverAPictureOfTheTextsOwnColour) {
  // Mostly white with a black frame: the background is black, and white text, the best against it,
  // would vanish wherever it runs over the picture.
  const std::string dir = testsupport::ScratchDirectory("white-picture");
  RgbaImage picture = testsupport::MakePhoto(200, 150);
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < 200; x++) {
      uint8_t* p = picture.At(x, y);
      // Black covers the left ten columns and the top ten rows, 3400 of the 30000 pixels. The rest
      // is white, and the drawn photo gives no more than the size.
      p[0] = p[1] = p[2] = x < 10 || y < 10 ? 0 : 255;
      p[3] = 255;
    }
  const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(picture));
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const PALETTEENTRY& text = show.palette[show.header.textColorIndex];
  const PALETTEENTRY white = {255, 255, 255, 0};
  // The two limits leave a band for the text. Against black, 4.5 needs a luminance of at least
  // 0.175; against white, 3.0 allows at most 0.30. White text would pass the first with 21 and
  // fail the second with 1.
  EXPECT_GE(Contrast(text, show.palette[show.header.backgroundIndex]), 4.5);
  EXPECT_GE(Contrast(text, white), 3.0) << "the message over the picture";
}

}  // namespace
