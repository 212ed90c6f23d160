// The show tool's GIF check: what it keeps, what it re-encodes (to the same picture), what it refuses.
#include <gtest/gtest.h>

#include "tests/test_show_tool_common.h"
#include "tools/demo_picture.h"
#include "tools/gif_check.h"

namespace {

using showtest::Bytes;
using showtest::GifShape;
using testsupport::Picture;

// The picture a GIF shows, as giflib and the player decode it: the prepared GIF must show the same.
void ExpectSamePicture(const Picture& original, const Bytes& gif) {
  // The player's decoder reads from a path, so the bytes go to a file first. The GIF stands alone
  // there, hence offset 0 and its full size as the length.
  const std::string path = testsupport::ScratchDirectory("reencoded") + "/picture.gif";
  ASSERT_TRUE(showtest::WriteBytes(path, gif));
  EXPECT_EQ(showtest::DecodeWithPlayer(path, original.width, original.height, 0, (long)gif.size()), original.pixels);
  Picture decoded;
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, decoded));
  ASSERT_EQ(decoded.width, original.width);
  ASSERT_EQ(decoded.height, original.height);
  EXPECT_EQ(decoded.pixels, original.pixels);
  // 768 is 256 entries of three bytes. The comparison after it covers the original's entries, so a
  // source with a smaller palette says nothing here about the padding behind them.
  ASSERT_EQ(decoded.palette.size(), 768u);
  EXPECT_TRUE(std::equal(original.palette.begin(), original.palette.end(), decoded.palette.begin()));
}

void ExpectPlayerForm(const Bytes& gif) {
  showtool::GifLayout layout = showtool::ReadGifLayout(gif);
  EXPECT_TRUE(showtool::PlayerGifProblems(layout).empty());
  EXPECT_EQ(layout.globalColours, 256);
}

// One GIF shape that PrepareGif must rewrite. The bits set the size of the colour table, and the
// shape names the departures from a plain GIF.
struct ReencodeCase {
  const char* name;
  int bits;
  GifShape shape;
  const char* reason;  // part of the reason the tool gives
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in its
// reports instead of the raw bytes of the struct.
void PrintTo(const ReencodeCase& c, std::ostream* os) { *os << c.name; }

class ReencodeTest : public testing::TestWithParam<ReencodeCase> {};

TEST_P(ReencodeTest, GivesTheSamePictureInThePlayersForm) {
  const ReencodeCase& c = GetParam();
  Picture picture = testsupport::MakePicture(37, 23, c.bits, true, 7);
  Bytes gif = showtest::EncodeShaped(picture, c.shape);
  ASSERT_FALSE(gif.empty());

  showtool::PreparedGif prepared;
  std::string error;
  ASSERT_TRUE(showtool::PrepareGif(gif, prepared, error)) << error;
  EXPECT_TRUE(prepared.reencoded);
  bool named = false;
  // A GIF may be re-encoded for several reasons at once, so it is enough that one of them contains
  // the expected text.
  for (const std::string& reason : prepared.reasons) named |= reason.find(c.reason) != std::string::npos;
  EXPECT_TRUE(named) << "no reason mentions \"" << c.reason << "\"";
  ExpectPlayerForm(prepared.bytes);
  // Either offset alone calls for the larger picture: OffsetWithSeeThrough has left 2 and top 0.
  if (c.shape.left || c.shape.top) {
    // The image is drawn where it stood on its screen; the rest is the see-through (or background) index.
    Picture placed = picture;
    // With left 5 and top 3 the 37 x 23 picture needs a 42 x 26 screen, and its first pixel lands
    // at index 3 * 42 + 5 = 131.
    placed.width += c.shape.left;
    placed.height += c.shape.top;
    // The uncovered part takes the control extension's transparent index when there is one: 9 for
    // OffsetWithSeeThrough, 0 for NotAtTheOrigin.
    const uint8_t fill = (uint8_t)(c.shape.gceTransparent >= 0 ? c.shape.gceTransparent : 0);
    placed.pixels.assign((size_t)placed.width * placed.height, fill);
    for (int y = 0; y < picture.height; y++)
      for (int x = 0; x < picture.width; x++)
        placed.pixels[(size_t)(y + c.shape.top) * placed.width + x + c.shape.left] =
            picture.pixels[(size_t)y * picture.width + x];
    ExpectSamePicture(placed, prepared.bytes);
  } else {
    ExpectSamePicture(picture, prepared.bytes);
  }
  // The reported width is that of the rewritten GIF, which for an offset image is wider than the
  // source image.
  EXPECT_EQ(prepared.width, showtool::ReadGifLayout(prepared.bytes).width);
}

// The colour counts in the reasons follow from the bits: 4 bits give 16 entries, 1 bit gives 2.
// The 0x2C row uses a transparent index equal to the GIF image separator, so that byte appears
// inside an extension ahead of the real separator. The names become part of the test names, so
// they may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReencodeTest,
    testing::Values(ReencodeCase{"SixteenColours", 4, {}, "16 entries, not 256"},
                    ReencodeCase{"TwoColoursInterlaced", 1, {.interlaced = true}, "2 entries, not 256"},
                    ReencodeCase{"LocalTable", 8, {.localTable = true}, "local colour table"},
                    ReencodeCase{"NotAtTheOrigin", 8, {.left = 5, .top = 3}, "not 0,0"},
                    ReencodeCase{"OffsetWithSeeThrough", 8, {.left = 2, .top = 0, .gceTransparent = 9}, "not 0,0"},
                    ReencodeCase{"SeparatorByteInExtension", 8, {.gceTransparent = 0x2C}, "0x2C"},
                    ReencodeCase{"TwoImages", 8, {.secondImage = true}, "2 images"},
                    ReencodeCase{"SortFlag", 8, {.sortFlag = true}, "0x20"},
                    ReencodeCase{
                        "NoLeadingClearCode", 8, {.noLeadingClear = true}, "does not begin with a clear code"}),
    [](const testing::TestParamInfo<ReencodeCase>& info) { return std::string(info.param.name); });

struct KeepCase {
  const char* name;
  GifShape shape;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class KeepTest : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepTest, KeepsAGifThePlayerDecodesByteForByte) {
  Picture picture = testsupport::MakePicture(64, 40, 8, false);
  Bytes gif = showtest::EncodeShaped(picture, GetParam().shape);
  showtool::PreparedGif prepared;
  std::string error;
  ASSERT_TRUE(showtool::PrepareGif(gif, prepared, error)) << error;
  EXPECT_FALSE(prepared.reencoded);
  // Equal bytes, not just equal pixels: a GIF already in the player's form must pass through
  // untouched.
  EXPECT_EQ(prepared.bytes, gif);
  EXPECT_EQ(prepared.width, 64);
  EXPECT_EQ(prepared.height, 40);
  // The transparent index is reported from the source; a shape without a control extension expects
  // the field's default.
  EXPECT_EQ(prepared.sourceTransparent, GetParam().shape.gceTransparent);
}

// A control extension is no reason to re-encode in itself: index 250 is kept here, while 0x2C in
// the same place is rewritten in the suite above.
INSTANTIATE_TEST_SUITE_P(Shapes, KeepTest,
                         testing::Values(KeepCase{"RowsInSequence", {}}, KeepCase{"Interlaced", {.interlaced = true}},
                                         KeepCase{"ControlExtension", {.gceTransparent = 250}}),
                         [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

TEST(ShowToolGif, TheInterlacedFlagIsReadAsThePlayerReadsIt) {
  Picture picture = testsupport::MakePicture(8, 9, 8, true);
  showtool::GifLayout layout = showtool::ReadGifLayout(showtest::EncodeShaped(picture, {.interlaced = true}));
  // 0x40 is the interlace bit of the image descriptor's packed byte. The sort flag adds 0x20,
  // which makes 0x60 in the second half of this test.
  EXPECT_EQ(layout.imagePacked, 0x40);
  EXPECT_TRUE(layout.interlaced);
  layout = showtool::ReadGifLayout(showtest::EncodeShaped(picture, {.sortFlag = true, .interlaced = true}));
  EXPECT_EQ(layout.imagePacked, 0x60);
  EXPECT_FALSE(layout.interlaced);  // the player takes only 0x40 itself for interlacing
}

TEST(ShowToolGif, FewColoursArePaddedWithWhiteAndTheTextKeyKeptApart) {
  // Two bits give four colours, so the source fills 12 palette bytes and entries 4 to 255 are
  // padding.
  Picture picture = testsupport::MakePicture(10, 10, 2, true);
  showtool::PreparedGif prepared;
  std::string error;
  ASSERT_TRUE(showtool::PrepareGif(testsupport::EncodeGif(picture), prepared, error)) << error;
  EXPECT_EQ(prepared.sourceColours, 4);
  for (int i = 0; i < 12; i++) EXPECT_EQ(prepared.palette[i], picture.palette[i]) << i;
  for (int i = 4; i < 256; i++) {
    // Padding is white, 255, except entry 194, which is 254 so that it does not equal the white
    // around it.
    const int expected = i == 194 ? 254 : 255;
    EXPECT_EQ(prepared.palette[3 * i], expected) << i;
    EXPECT_EQ(prepared.palette[3 * i + 2], expected) << i;
  }
}

// Carries the input bytes themselves, unlike the shape cases above, since several inputs are not
// GIFs an encoder would produce.
struct RefuseCase {
  const char* name;
  Bytes gif;
  const char* message;
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

std::vector<RefuseCase> RefuseCases() {
  // Wide and tall go one pixel past the limits of 619 and 479, with the other side small, so that
  // a single limit is tested in each.
  Bytes wide = testsupport::EncodeGif(testsupport::MakePicture(620, 2, 1, false));
  Bytes tall = testsupport::EncodeGif(testsupport::MakePicture(3, 480, 1, false));
  Bytes cut = testsupport::EncodeGif(testsupport::MakePicture(30, 30, 8, true));
  // Half the file keeps the signature and breaks off later, so the refusal must come from reading
  // the GIF and not from the signature check.
  cut.resize(cut.size() / 2);
  Bytes header = {'G', 'I', 'F', '8', '9', 'a'};
  // The signature check is case-sensitive: LowerCase has the 13 bytes of a header and screen
  // descriptor, yet is not taken for a GIF. OnlyTheSignature passes that check and then fails for
  // want of a screen descriptor.
  return {{"Wide", wide, "is 620 x 2 pixels; a show's picture must be from 1 x 1 to 619 x 479"},
          {"Tall", tall, "is 3 x 480 pixels"},
          {"Png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "is not a GIF image (it does not begin with \"GIF\")"},
          {"LowerCase", {'g', 'i', 'f', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, "is not a GIF image"},
          {"Empty", {}, "is not a GIF image"},
          {"CutShort", cut, "cannot be read as a GIF"},
          {"OnlyTheSignature", header, "cannot be read as a GIF"}};
}

class RefuseTest : public testing::TestWithParam<RefuseCase> {};

TEST_P(RefuseTest, SaysWhy) {
  showtool::PreparedGif prepared;
  std::string error;
  EXPECT_FALSE(showtool::PrepareGif(GetParam().gif, prepared, error));
  // The expected text may be just part of the message; Tall, for example, leaves out the allowed
  // range.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Gifs, RefuseTest, testing::ValuesIn(RefuseCases()),
                         [](const testing::TestParamInfo<RefuseCase>& info) { return std::string(info.param.name); });

TEST(ShowToolGif, TheLargestPictureIsTaken) {
  // Both limits are inclusive: 619 x 479 is accepted, one pixel more on either side is refused
  // above.
  Picture picture = testsupport::MakePicture(619, 479, 8, false);
  showtool::PreparedGif prepared;
  std::string error;
  ASSERT_TRUE(showtool::PrepareGif(testsupport::EncodeGif(picture), prepared, error)) << error;
  EXPECT_FALSE(prepared.reencoded);
}

TEST(ShowToolDemo, ThePictureIsInThePlayersFormWithItsSeeThroughGoldAndNavy) {
  showtool::IndexedPicture demo = showtool::DrawDemoPicture();
  Bytes gif = showtool::EncodePlayerGif(demo);
  ExpectPlayerForm(gif);
  Picture decoded;
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, decoded));
  EXPECT_EQ(decoded.width, 100);
  EXPECT_EQ(decoded.height, 100);
  EXPECT_EQ(decoded.pixels, demo.pixels);
  // The corners are see-through; the middle is not; the badge uses most of the palette.
  EXPECT_EQ(decoded.pixels[0], showtool::kDemoTransparent);
  // Row 99, column 99 of a picture 100 wide is index 9999, the last pixel; the middle is index
  // 5050.
  EXPECT_EQ(decoded.pixels[99 * 100 + 99], showtool::kDemoTransparent);
  EXPECT_NE(decoded.pixels[50 * 100 + 50], showtool::kDemoTransparent);
  EXPECT_GT(showtool::CountUsedColours(gif), 200);
  // The text colour (index 250) must stand out from the background (index 0).
  const uint8_t* p = demo.palette;
  // Entry 250 starts at byte 3 * 250 = 750. The sums of the three components run from 0 to 765, so
  // a gap above 300 is a rough measure of contrast in brightness.
  int text = p[750] + p[751] + p[752], background = p[0] + p[1] + p[2];
  EXPECT_GT(text - background, 300);
}

}  // namespace
