// quillbrook-show pack with no options on the pictures people bring: the show a person sees (its
// colours as the player loads them, the picture upright and in sRGB, sprites with room to bounce),
// and the picture path's finer rules: GIF frames, BMP layouts, the palette's reserved entries.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/picture_maker.h"
#include "tests/support/show_picture.h"
#include "tests/test_show_tool_packed.h"

namespace {

using showtest::Bytes;
using showtest::Contrast;
using showtest::Pack;
using showtest::PackedShow;
using testsupport::RgbaImage;

// Letters are not drawn in this palette entry, so the tests below keep both the text and the
// background out of it, and KeyGif puts its one white exactly here.
constexpr int kKey = 194;  // the text surface's key

// Packs the entry as 0xRRGGBB, the same layout as kQuarter and the colour literals, so that
// colours compare as plain numbers. The entry's flags byte is left out.
uint32_t Hex(const PALETTEENTRY& c) { return (uint32_t)c.peRed << 16 | c.peGreen << 8 | c.peBlue; }

// Rows run from the top, four bytes a pixel in the order red, green, blue, alpha. The colour is
// stored even where alpha is 0, which lets a test choose what lies hidden under clear pixels.
RgbaImage Filled(int width, int height, uint32_t colour, uint8_t alpha = 255) {
  RgbaImage image{width, height, std::vector<uint8_t>((size_t)width * height * 4)};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = image.At(x, y);
      p[0] = (uint8_t)(colour >> 16), p[1] = (uint8_t)(colour >> 8), p[2] = (uint8_t)colour, p[3] = alpha;
    }
  return image;
}

// Four quarters of clearly different colours: red, green / blue, yellow.
const uint32_t kQuarter[4] = {0xE01010, 0x10C010, 0x1010E0, 0xF0E010};
// Filled has already made every pixel opaque, so only the colour bytes are written here. The
// quarter's number is 2 for the lower half plus 1 for the right half: in a 40 x 20 picture (30, 5)
// gives 0 + 1, green.
RgbaImage Quarters(int width, int height) {
  RgbaImage image = Filled(width, height, 0);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint32_t c = kQuarter[(y >= height / 2) * 2 + (x >= width / 2)];
      uint8_t* p = image.At(x, y);
      p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c;
    }
  return image;
}

// Which quarter's colour the show has in each of its own quarters, as "RGBY" (top left, top right,
// bottom left, bottom right); '?' where it is none of them.
std::string QuartersSeen(const PackedShow& show) {
  const int w = show.header.images[0].width, h = show.header.images[0].height;
  std::string seen;
  for (int q = 0; q < 4; q++) {
    // Each sample is taken in the middle of its quarter, for instance (30, 15) for the last
    // quarter of a 40 x 20 picture, away from the borders where JPEG or scaling mixes neighbouring
    // colours.
    const PALETTEENTRY& c = show.Colour(q % 2 ? w * 3 / 4 : w / 4, q / 2 ? h * 3 / 4 : h / 4);
    char name = '?';
    for (int k = 0; k < 4; k++) {
      // The three channel differences are added up and must stay below 40. The closest two of the
      // quarter colours, red and yellow, are 224 apart by this sum, so a sample can never match
      // two names.
      const int dr = c.peRed - (int)(kQuarter[k] >> 16), dg = c.peGreen - (int)(kQuarter[k] >> 8 & 255),
                db = c.peBlue - (int)(kQuarter[k] & 255);
      if (std::abs(dr) + std::abs(dg) + std::abs(db) < 40) name = "RGBY"[k];
    }
    seen += name;
  }
  return seen;
}

// Compares the palette index and not the colour, since an opaque entry may have the same colour as
// the see-through one. A picture without see-through pixels carries 999, which no pixel byte can
// equal, so the answer is then false everywhere.
bool SeeThrough(const PackedShow& show, int x, int y) {
  return show.Index(x, y) == show.header.images[0].transparentIndex;
}

// --- with no options ---------------------------------------------------------------------

struct DefaultCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores, or GoogleTest refuses the suite.
  const char* name;
  const char* file;
  // A function and not the bytes themselves: the case list is built when the tests are registered,
  // and the picture is encoded only when its own test runs.
  std::function<Bytes()> make;
  // Called last by the test, after the checks that hold for every picture. A failed ASSERT in here
  // leaves only this function, which does no harm because nothing follows the call.
  std::function<void(const PackedShow&)> check;  // what a person sees of this picture
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

std::vector<DefaultCase> DefaultCases() {
  return {
      // Mid grey and white, with clear pixels that are black: the see-through entry is the darkest
      // colour, and black, the best text colour on the grey, must be an entry of its own.
      {"SeeThroughIsTheDarkestColour", "key.png",
       [] {
         // Starts as clear black everywhere. The loop then makes columns 0 to 9 opaque mid grey
         // and 10 to 29 opaque near-white, so columns 30 to 59 are the see-through ones the check
         // looks for.
         RgbaImage image = Filled(60, 40, 0, 0);
         for (int y = 0; y < 40; y++)
           for (int x = 0; x < 30; x++) {
             uint8_t* p = image.At(x, y);
             p[0] = p[1] = p[2] = x < 10 ? 0x80 : 0xE8;
             p[3] = 255;
           }
         return testsupport::EncodePng(image);
       },
       [](const PackedShow& show) {
         for (int y = 0; y < 40; y++)
           for (int x = 0; x < 60; x++) ASSERT_EQ(SeeThrough(show, x, y), x >= 30) << x << "," << y;
       }},
      // A white logo with soft edges on a clear surround.
      {"WhiteLogoOnClear", "logo.png",
       [] {
         // The clear pixels are white as well, so the half-clear ones on the edge are white with a
         // lower alpha, and any darkening there comes from the background they are blended over.
         RgbaImage image = Filled(64, 64, 0xFFFFFF, 0);
         for (int y = 0; y < 64; y++)
           for (int x = 0; x < 64; x++) {
             const double r = std::hypot(x - 31.5, y - 31.5);
             // Alpha falls from 255 to 0 between radius 24 and 26: at 25 it is 128. The clamp
             // comes before the cast, because a negative or too large double does not convert to a
             // byte in a defined way.
             image.At(x, y)[3] = (uint8_t)std::max(0.0, std::min(255.0, (26 - r) * 128));
           }
         return testsupport::EncodePng(image);
       },
       [](const PackedShow& show) {
         const PALETTEENTRY white = {255, 255, 255, 0};
         EXPECT_GE(Contrast(show.palette[show.header.backgroundIndex], white), 3.0) << "the logo on the background";
         EXPECT_EQ(Hex(show.Colour(32, 32)), 0xFFFFFFu);
       }},
      // Stored on its side; EXIF orientation 6 turns it a quarter clockwise.
      {"ExifTurnedJpeg", "turned.jpg",
       [] {
         // A quarter turn clockwise brings the stored left column to the top, lower pixel first:
         // blue, red. The right column follows below as yellow, green, which gives BRYG and swaps
         // 40 x 20 to 20 x 40.
         return testsupport::WithJpegExif(testsupport::EncodeJpeg(Quarters(40, 20)), testsupport::ExifOrientation(6));
       },
       [](const PackedShow& show) {
         EXPECT_EQ(show.header.images[0].width, 20);
         EXPECT_EQ(show.header.images[0].height, 40);
         EXPECT_EQ(QuartersSeen(show), "BRYG");
       }},
      // Linear light (gamma 1.0): a mid grey of 128 is 188 in sRGB.
      {"GammaPng", "linear.png",
       [] {
         const uint8_t gamma[4] = {0, 1, 0x86, 0xA0};  // 100000: 1.0
         // The braces hold two pointers, which cannot convert to bytes, so the vector is built
         // from the range between them: the chunk's four bytes, highest first.
         return testsupport::WithPngChunk(testsupport::EncodePng(Filled(16, 8, 0x808080)), "gAMA", {gamma, gamma + 4});
       },
       [](const PackedShow& show) {
         const PALETTEENTRY& c = show.Colour(8, 4);
         EXPECT_NEAR(c.peRed, 188, 3);
         EXPECT_NEAR(c.peGreen, 188, 3);
         EXPECT_NEAR(c.peBlue, 188, 3);
       }},
      // Bit fields in an unusual layout: red in the top byte, green in the middle of the low bytes.
      {"BitFieldBmp", "fields.bmp",
       [] {
         testsupport::BmpLayout layout;
         // Green covers bits 4 to 11 and so crosses a byte border, and blue stands above it in
         // bits 16 to 23. A reader that picks whole bytes or assumes the usual order gets wrong
         // colours.
         layout.masks[0] = 0xFF000000, layout.masks[1] = 0x00000FF0, layout.masks[2] = 0x00FF0000;
         return testsupport::EncodeBmpFields(Quarters(16, 8), layout);
       },
       [](const PackedShow& show) {
         EXPECT_EQ(QuartersSeen(show), "RGBY");
         // An exact match, because QuartersSeen lets a sum of 39 pass and would miss a channel
         // that is shifted or widened slightly wrong.
         EXPECT_EQ(Hex(show.Colour(2, 2)), kQuarter[0]);
       }},
      // 32 bits without bit fields: the fourth byte is unused, whatever it holds, not alpha.
      {"Plain32BitBmp", "fake-alpha.bmp",
       [] {
         RgbaImage image = Quarters(16, 8);
         // Zeroes in the fourth byte of the top two rows. If the tool read that byte as alpha, the
         // picture would gain a see-through index and the check for 999 would fail.
         for (int x = 0; x < 16; x++) image.At(x, 0)[3] = image.At(x, 1)[3] = 0;
         testsupport::BmpLayout layout;
         layout.plain = true, layout.masks[3] = 0xFF000000;
         return testsupport::EncodeBmpFields(image, layout);
       },
       [](const PackedShow& show) {
         EXPECT_EQ(show.header.images[0].transparentIndex, 999);
         EXPECT_EQ(QuartersSeen(show), "RGBY");
       }},
      {"TopDownBmp", "top-down.bmp",
       [] {
         testsupport::BmpLayout layout;
         // Rows stored from the top down. Read in the usual bottom-up order the picture would
         // stand on its head and give BYRG.
         layout.topDown = true;
         return testsupport::EncodeBmpFields(Quarters(16, 8), layout);
       },
       [](const PackedShow& show) { EXPECT_EQ(QuartersSeen(show), "RGBY"); }},
      // 16 bits, one of them alpha: the clear right half is see-through.
      {"Argb1555Bmp", "argb.bmp",
       [] {
         RgbaImage image = Quarters(16, 8);
         for (int y = 0; y < 8; y++)
           for (int x = 8; x < 16; x++) image.At(x, y)[3] = 0;
         testsupport::BmpLayout layout;
         // The 124-byte header is the version 5 one, which has room for an alpha mask. Five bits a
         // channel cannot hold the quarter colours exactly, so the check looks only at which
         // pixels are see-through.
         layout.headerSize = 124, layout.bits = 16;
         layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F, layout.masks[3] = 0x8000;
         return testsupport::EncodeBmpFields(image, layout);
       },
       [](const PackedShow& show) {
         for (int y = 0; y < 8; y++)
           for (int x = 0; x < 16; x++) ASSERT_EQ(SeeThrough(show, x, y), x >= 8) << x << "," << y;
       }},
      {"GreyPng", "grey.png",
       [] {
         RgbaImage image = Filled(32, 4, 0);
         for (int x = 0; x < 32; x++)
           for (int y = 0; y < 4; y++) image.At(x, y)[0] = (uint8_t)(40 + 6 * x);
         return testsupport::EncodeGreyPng(image);
       },
       [](const PackedShow& show) {
         for (int x = 0; x < 32; x += 5) {
           const PALETTEENTRY& c = show.Colour(x, 2);
           EXPECT_NEAR(c.peRed, 40 + 6 * x, 3) << x;
           // The level may be off by up to 3, but the channels must be equal among themselves, so
           // that reducing the colours leaves no tint in a grey.
           EXPECT_EQ(c.peRed, c.peGreen) << x;
           EXPECT_EQ(c.peRed, c.peBlue) << x;
         }
       }},
      // A photo far larger than the screen: four copies that can move apart.
      {"PhotoLargerThanTheScreen", "photo.png",
       [] { return testsupport::EncodePng(testsupport::MakePhoto(1600, 1203)); },
       [](const PackedShow& show) {
         const int w = show.header.images[0].width, h = show.header.images[0].height;
         EXPECT_LE(w, 619 / 2);
         EXPECT_LE(h, 479 / 2);
         // This is the limit that decides here. 309 x 232 would pass both side limits, but four
         // such copies cover 286752 pixels where 148249 are allowed, so the picture can be no
         // larger than about 222 x 167.
         EXPECT_LE(4.0 * w * h, 619.0 * 479 / 2);
         EXPECT_NEAR((double)w / h, 1600.0 / 1203, 0.02);
       }},
  };
}

class DefaultsTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultsTest, TheMessageReadsAndThePictureShows) {
  const DefaultCase& c = GetParam();
  const std::string dir = testsupport::ScratchDirectory("defaults");
  const PackedShow show = Pack(dir, c.file, c.make());
  // Fatal, because the header, palette and pixels read below mean nothing when the tool has
  // failed; its error output is shown instead.
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const ShowHeader& h = show.header;
  // May be 999 for a picture with no see-through pixels. The comparisons below then hold by
  // themselves, and every pixel counts as visible.
  const int transparent = h.images[0].transparentIndex;
  EXPECT_EQ(h.fixedBackground, 1);
  EXPECT_NE(h.textColorIndex, transparent) << "the message in the see-through entry";
  EXPECT_NE(h.textColorIndex, h.backgroundIndex);
  EXPECT_NE(h.backgroundIndex, transparent);
  const PALETTEENTRY& text = show.palette[h.textColorIndex];
  const PALETTEENTRY& back = show.palette[h.backgroundIndex];
  EXPECT_GE(Contrast(text, back), 4.5) << std::hex << Hex(text) << " on " << Hex(back);
  // The letters are drawn in the first entry of their colour: neither the key nor the see-through one.
  for (int i = 0; i < h.textColorIndex; i++) EXPECT_NE(Hex(show.palette[i]), Hex(text)) << "entry " << i;
  // Together with the loop above this makes the text's own index the one the letters are drawn in.
  EXPECT_NE(h.textColorIndex, kKey);
  // Most of what is visible of the picture stands out from the background.
  long visible = 0, apart = 0;
  for (size_t i = 0; i < show.pixels.size(); i++)
    if (show.pixels[i] != transparent) visible++, apart += Contrast(show.palette[show.pixels[i]], back) >= 2.0;
  // Guards the division below: a show with no visible pixel at all must fail here and not produce
  // a meaningless share.
  ASSERT_GT(visible, 0);
  EXPECT_GT((double)apart / visible, 0.5) << "the picture vanishes into the background";
  // Ordinary pictures with no options must pack without a warning, so a new warning in the tool
  // that fires on one of these cases fails here.
  EXPECT_EQ(show.run.err.find("warning"), std::string::npos) << show.run.err;
  c.check(show);
}

// The generator gives names such as
// Pictures/DefaultsTest.TheMessageReadsAndThePictureShows/GammaPng, so one picture can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Pictures, DefaultsTest, testing::ValuesIn(DefaultCases()),
                         [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// --- orientation ---------------------------------------------------------------------------

TEST(ShowToolOrientation, EachExifOrientationComesOutUpright) {
  // The quarters each orientation puts where (stored: red, green / blue, yellow).
  const char* const seen[9] = {"", "RGBY", "GRYB", "YBGR", "BYRG", "RBGY", "BRYG", "YGBR", "GYRB"};
  const std::string dir = testsupport::ScratchDirectory("orientation");
  // Encoded once, with only the EXIF block changing from round to round, so a difference between
  // rounds can come from the orientation alone.
  const Bytes jpeg = testsupport::EncodeJpeg(Quarters(40, 20));
  for (int orientation = 1; orientation <= 8; orientation++) {
    SCOPED_TRACE(orientation);
    const PackedShow show =
        Pack(dir, "a.jpg", testsupport::WithJpegExif(jpeg, testsupport::ExifOrientation(orientation)));
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    // Orientations 5 to 8 include a quarter turn and swap the sides, so the 40 x 20 picture
    // becomes 20 wide; 1 to 4 only mirror it or turn it by half.
    EXPECT_EQ(show.header.images[0].width, orientation >= 5 ? 20 : 40);
    EXPECT_EQ(QuartersSeen(show), seen[orientation]);
  }
  // The EXIF chunks of WebP and PNG say the same.
  const PackedShow webp = Pack(dir, "a.webp",
                               testsupport::WithWebpChunks(testsupport::EncodeWebpLossless(Quarters(40, 20)), 40, 20,
                                                           {}, testsupport::ExifOrientation(8)));
  ASSERT_EQ(webp.run.exitCode, 0) << webp.run.err;
  // Orientation 8 is a quarter turn the other way: the stored right column, green over yellow,
  // becomes the top row and the left column the bottom one, which gives GYRB.
  EXPECT_EQ(QuartersSeen(webp), seen[8]);
  const PackedShow png = Pack(
      dir, "a.png",
      testsupport::WithPngChunk(testsupport::EncodePng(Quarters(40, 20)), "eXIf", testsupport::ExifOrientation(3)));
  ASSERT_EQ(png.run.exitCode, 0) << png.run.err;
  // A half turn reverses the stored order RGBY to YBGR.
  EXPECT_EQ(QuartersSeen(png), seen[3]);
}

TEST(ShowToolColourManagement, AnEmbeddedProfileAndCmykInksComeOutInSrgb) {
  // A mid grey in linear light is 188 in sRGB, through the ICC profile of a JPEG and of a WebP.
  const std::string dir = testsupport::ScratchDirectory("profiles");
  // 0x808080 is about 0.502 of full light when read as linear, which sRGB encodes as 188, or 0xBC.
  // A tool that ignored the profile would show 128, far outside the tolerance of 5.
  const RgbaImage grey = Filled(16, 8, 0x808080);
  const Bytes profile = testsupport::LinearRgbProfile();
  const struct {
    const char* file;
    Bytes bytes;
    uint32_t colour;  // in the middle of the show's picture
  } cases[] = {
      {"a.jpg", testsupport::WithJpegProfile(testsupport::EncodeJpeg(grey, 100), profile), 0xBCBCBC},
      {"a.webp", testsupport::WithWebpChunks(testsupport::EncodeWebpLossless(grey), 16, 8, profile, {}), 0xBCBCBC},
      // Full cyan ink, no other: the cyan of the screen.
      {"cmyk.jpg",
       testsupport::EncodeCmykJpeg(16, 8,
                                   [] {
                                     std::vector<uint8_t> inks;
                                     // The inks are stored inverted, as is usual in CMYK JPEGs
                                     // from Adobe programs: 0 is full ink and 255 none. Taken the
                                     // other way round, the same bytes would come out black or
                                     // nearly so.
                                     for (int i = 0; i < 16 * 8; i++) inks.insert(inks.end(), {0, 255, 255, 255});
                                     return inks;
                                   }()),
       0x00FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PackedShow show = Pack(dir, c.file, c.bytes);
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    const PALETTEENTRY& seen = show.Colour(8, 4);
    EXPECT_NEAR(seen.peRed, (int)(c.colour >> 16), 5);
    EXPECT_NEAR(seen.peGreen, (int)(c.colour >> 8 & 255), 5);
    EXPECT_NEAR(seen.peBlue, (int)(c.colour & 255), 5);
  }
}

TEST(ShowToolColourManagement, AGammaOfOneOverTwoPointTwoOrAnSrgbChunkLeavesTheColours) {
  const std::string dir = testsupport::ScratchDirectory("srgb");
  const Bytes png = testsupport::EncodePng(Filled(16, 8, 0x808080));
  const uint8_t sRgbGamma[4] = {0, 0, 0xB1, 0x8F};  // 45455
  const uint8_t linear[4] = {0, 1, 0x86, 0xA0};
  const uint8_t intent[1] = {0};
  // The first file's gamma is what an sRGB picture normally states. In the second the sRGB chunk
  // must win over the linear gAMA beside it, as the PNG standard asks; if gAMA won, the grey of
  // 128 would become 188.
  for (const Bytes& file : {testsupport::WithPngChunk(png, "gAMA", {sRgbGamma, sRgbGamma + 4}),
                            testsupport::WithPngChunk(testsupport::WithPngChunk(png, "gAMA", {linear, linear + 4}),
                                                      "sRGB", {intent, intent + 1})}) {
    const PackedShow show = Pack(dir, "a.png", file);
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    EXPECT_NEAR(show.Colour(8, 4).peRed, 128, 1);
  }
}

// --- GIF frames ------------------------------------------------------------------------------

// A 40 x 20 GIF of four colours, index 3 see-through.
const std::vector<uint8_t> kGifColours = {0xC0, 0x20, 0x20, 0x20, 0x20, 0xC0, 0xE0, 0xE0, 0x20, 0, 0, 0};

// Builds a frame of the full 20 rows, its left half in one index and its right half in the other.
// Index 3 as either one leaves that half clear. Disposal 1 keeps the frame on the screen for the
// next one, 2 clears its area afterwards.
testsupport::GifFrame Frame(int left, int width, uint8_t leftIndex, uint8_t rightIndex, int disposal) {
  testsupport::GifFrame f;
  f.left = left, f.width = width, f.height = 20, f.disposal = disposal, f.transparent = 3;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < width; x++) f.pixels.push_back(x < width / 2 ? leftIndex : rightIndex);
  return f;
}

TEST(ShowToolGifFrames, TheGifsSeeThroughIndexStaysSeeThroughWhenItsPixelsAreReduced) {
  const std::string dir = testsupport::ScratchDirectory("gif-frames");
  // Both frames clear on the right.
  const Bytes gif = testsupport::EncodeGifFrames(40, 20, kGifColours, {Frame(0, 40, 0, 3, 1), Frame(0, 40, 1, 3, 1)});
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--frame", "1"}, std::vector<std::string>{"--size", "40x20"}}) {
    SCOPED_TRACE(options[0]);
    // Both options must leave the border at column 20: the first picks a frame with the same clear
    // half, the second asks for the size the GIF already has.
    const PackedShow show = Pack(dir, "a.gif", gif, options);
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    // Checked before the pixels, since with 999 SeeThrough is false everywhere and the loop would
    // only report its first clear pixel, not the cause.
    ASSERT_NE(show.header.images[0].transparentIndex, 999);
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 40; x++) ASSERT_EQ(SeeThrough(show, x, y), x >= 20) << x << "," << y;
  }
}

TEST(ShowToolGifFrames, AFrameThatClearsItselfLeavesTheNextOnAClearScreen) {
  const std::string dir = testsupport::ScratchDirectory("gif-disposal");
  // Frame 0 fills the screen and is cleared after (disposal 2); frame 1 covers the left half.
  const Bytes gif = testsupport::EncodeGifFrames(40, 20, kGifColours, {Frame(0, 40, 0, 0, 2), Frame(0, 20, 2, 2, 1)});
  const PackedShow show = Pack(dir, "a.gif", gif, {"--frame", "1"});
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  // Index 2 of the colour table, from frame 1. Had frame 0 stayed, the right half would be its
  // opaque red and the loop below would fail at column 20.
  EXPECT_EQ(Hex(show.Colour(5, 10)), 0xE0E020u);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(SeeThrough(show, x, y), x >= 20) << x << "," << y;
}

TEST(ShowToolGifFrames, AnAnimatedWebpsFramesCountFromZero) {
  const std::string dir = testsupport::ScratchDirectory("webp-frames");
  const uint32_t colours[3] = {0xD02020, 0x20D020, 0x2020D0};
  const Bytes webp = testsupport::EncodeAnimatedWebp(
      {Filled(20, 10, colours[0]), Filled(20, 10, colours[1]), Filled(20, 10, colours[2])});
  for (int frame = 0; frame < 3; frame++) {
    const PackedShow show = Pack(dir, "a.webp", webp, {"--frame", std::to_string(frame)});
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    EXPECT_EQ(Hex(show.Colour(10, 5)), colours[frame]) << frame;
  }
  // With three frames counted from zero, 3 is the first number past the end. It must be refused
  // with exit code 1, and not wrap round or fall back to the last frame.
  const PackedShow past = Pack(dir, "a.webp", webp, {"--frame", "3"});
  EXPECT_EQ(past.run.exitCode, 1);
  EXPECT_NE(past.run.err.find("holds 3 frames: there is no frame 3"), std::string::npos) << past.run.err;
}

// --- size ----------------------------------------------------------------------------------

TEST(ShowToolSize, APictureTooLargeOnOneSideAloneIsScaledAndWxOrXhKeepsTheShape) {
  const std::string dir = testsupport::ScratchDirectory("size");
  const struct {
    int width, height;
    std::vector<std::string> options;
    // By default a side may take half the room, 309 of 619 or 239 of 479. 1000 x 300 is scaled by
    // 0.309 to 309 x 93, and 300 x 1000 by 0.239 to 72 x 239. With --fit the whole 619 may be
    // used, giving 186 rows.
    int shownWidth, shownHeight;
  } cases[] = {
      {1000, 300, {}, 309, 93},
      {300, 1000, {}, 72, 239},
      {400, 200, {"--size", "100x"}, 100, 50},
      {400, 200, {"--size", "x50"}, 100, 50},
      {1000, 300, {"--fit"}, 619, 186},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PackedShow show =
        Pack(dir, "a.png", testsupport::EncodePng(testsupport::MakePhoto(c.width, c.height)), c.options);
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    EXPECT_EQ(show.header.images[0].width, c.shownWidth);
    EXPECT_EQ(show.header.images[0].height, c.shownHeight);
  }
}

// --- colours ----------------------------------------------------------------------------------

TEST(ShowToolBackground, BlackReplacesTheDarkestColourWhenHalfThePictureHardlyStandsOutFromIt) {
  const std::string dir = testsupport::ScratchDirectory("threshold");
  // The picture has 100 pixels, so 49 and 50 stand on either side of one half. With 49 dark pixels
  // their own 0x202020 stays the background; with 50 black takes its place.
  for (int dark : {49, 50}) {
    RgbaImage image = Filled(10, 10, 0xE0E0E0);
    // Darkens the first pixels in row order and leaves their alpha byte alone, so the picture
    // stays opaque and no see-through entry comes into play.
    for (int i = 0; i < dark; i++) image.rgba[4 * i] = image.rgba[4 * i + 1] = image.rgba[4 * i + 2] = 0x20;
    const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(image));
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    EXPECT_EQ(Hex(show.palette[show.header.backgroundIndex]), dark >= 50 ? 0x000000u : 0x202020u) << dark;
  }
}

TEST(ShowToolColours, APhotoOfManyColoursKeepsEntriesForAnExactBackgroundAndText) {
  // A bright photo that fills every entry it may: black behind it and white letters still get entries.
  const std::string dir = testsupport::ScratchDirectory("free-entries");
  RgbaImage image = testsupport::MakePhoto(300, 200, 5);
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    for (int c = 0; c < 3; c++) image.rgba[i + c] = (uint8_t)(100 + image.rgba[i + c] / 2);
  const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(image), {"--sprites", "0"});
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const uint32_t text = Hex(show.palette[show.header.textColorIndex]);
  EXPECT_TRUE(text == 0xFFFFFF || text == 0x000000) << std::hex << text;
  EXPECT_GE(Contrast(show.palette[show.header.textColorIndex], show.palette[show.header.backgroundIndex]), 7.0);
}

TEST(ShowToolColours, PartlyClearPixelsAreBlendedOverTheBackgroundChannelByChannel) {
  const std::string dir = testsupport::ScratchDirectory("matte");
  // An alpha of 160 leaves 95 parts of 255 to the background. The expected result is red 160,
  // green 52 and blue 95: three different values, so channels that are swapped or share one weight
  // are noticed.
  RgbaImage image = Filled(8, 4, 0xFF4000, 160);
  const PackedShow show = Pack(dir, "a.png", testsupport::EncodePng(image), {"--background", "#0020FF"});
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  const PALETTEENTRY& c = show.Colour(4, 2);
  EXPECT_NEAR(c.peRed, (255 * 160 + 0x00 * 95) / 255, 2);
  EXPECT_NEAR(c.peGreen, (0x40 * 160 + 0x20 * 95) / 255, 2);
  EXPECT_NEAR(c.peBlue, (0x00 * 160 + 0xFF * 95) / 255, 2);
}

// A 256-colour GIF on a dark background whose every entry but one is used; white, the best text colour,
// stands at 194 or is the free entry's to take.
testsupport::Picture KeyGif(int freeEntry) {
  // Both rows run through the indices 0 to 255 in order, with 0 standing in for the free one, so
  // every other entry is in use.
  testsupport::Picture picture;
  picture.width = 256, picture.height = 2;
  for (int i = 0; i < 256; i++) {
    // At most 191, for entry 255, so no entry but 194 comes near white, and the grey-yellow ramp
    // can't be mistaken for the best text colour.
    const uint8_t v = (uint8_t)(i * 3 / 4);
    if (i == kKey)
      picture.palette.insert(picture.palette.end(), {255, 255, 255});
    else
      picture.palette.insert(picture.palette.end(), {v, v, (uint8_t)(v / 2 + 10)});
  }
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 256; x++) picture.pixels.push_back((uint8_t)(x == freeEntry ? 0 : x));
  return picture;
}

TEST(ShowToolColours, TheTextSurfacesKeyEntryIsNeverTheMessagesNorANewColours) {
  const std::string dir = testsupport::ScratchDirectory("key-entry");
  for (int freeEntry : {255, kKey}) {
    const bool keyUsed = freeEntry != kKey;
    SCOPED_TRACE(keyUsed ? "194 is the picture's white" : "194 is the only free entry");
    const PackedShow show = Pack(dir, "a.gif", testsupport::EncodeGif(KeyGif(freeEntry)));
    ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
    const ShowHeader& h = show.header;
    EXPECT_NE(h.textColorIndex, kKey);
    EXPECT_NE(h.backgroundIndex, kKey);
    // Another index is not enough. The letters take the first entry of their colour, so if 194
    // held the same colour as text at 255, they would be drawn in the key after all.
    EXPECT_NE(Hex(show.palette[kKey]), Hex(show.palette[h.textColorIndex]));
    EXPECT_GE(Contrast(show.palette[h.textColorIndex], show.palette[h.backgroundIndex]), 4.5);
    // KeyGif draws nothing in 194 in this case, so a pixel found there would mean that the tool
    // had moved part of the picture into the key entry.
    if (!keyUsed)
      for (size_t i = 0; i < show.pixels.size(); i++) ASSERT_NE(show.pixels[i], kKey) << i;
  }
}

TEST(ShowToolColours, AGifOf128ColoursKeepsThemAndTakesTheShowsColoursInTheEntriesAfter) {
  const std::string dir = testsupport::ScratchDirectory("gif-128");
  const testsupport::Picture picture = testsupport::MakePicture(40, 30, 7, true);
  const PackedShow show = Pack(dir, "a.gif", testsupport::EncodeGif(picture));
  ASSERT_EQ(show.run.exitCode, 0) << show.run.err;
  // The same indices, not just the same colours: a GIF with room to spare in its palette must pass
  // through without being reduced or reordered.
  EXPECT_EQ(show.pixels, picture.pixels);
  // The picture's entries must stay as they were, so the text and background colours may reuse
  // them but not overwrite them; anything new has to go in from 128 on.
  for (int i = 0; i < 128; i++) {
    const PALETTEENTRY& c = show.palette[i];
    ASSERT_EQ(Hex(c), testsupport::Colour(picture.palette, i)) << i;
  }
  const ShowHeader& h = show.header;
  EXPECT_NE(h.textColorIndex, kKey);
  EXPECT_NE(Hex(show.palette[kKey]), Hex(show.palette[h.textColorIndex]));
  EXPECT_GE(Contrast(show.palette[h.textColorIndex], show.palette[h.backgroundIndex]), 4.5);
}

}  // namespace
