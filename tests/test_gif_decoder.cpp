// Decoding GIF data into a locked surface: against giflib, hand-made code streams, malformed data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "image/gif.h"
#include "platform/host/testing.h"
#include "tests/support/fake_surface.h"
#include "tests/support/gif_maker.h"
#include "tests/support/gif_stream.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tools/player_gif.h"
#include "tools/show_writer.h"

namespace {

using showwriter::Bytes;
using testsupport::CodeWriter;
using testsupport::FakeSurface;
using testsupport::HandGif;

const uint8_t kUnwritten = FakeSurface::kUnwritten;

// The GIF lies inside a larger file, behind bytes that look like GIF data, as it does in a show file.
const Bytes kLeadIn = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x2C, 0x00, 0x2C, 0x01, 0x02, 0x2C};

// What every decode that locked the surface must leave behind.
void ExpectReleased(const FakeSurface& surface) {
  EXPECT_EQ(surface.locks, surface.unlocks);
  EXPECT_TRUE(surface.PaddingUntouched());
}

class GifDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDirectory("gif");
    host::testing::ClearMessageBoxCalls();
  }

  // Writes the GIF at an offset into a file of its own; trailing bytes stand for the rest of a show,
  // or the file ends with the GIF.
  std::string Write(const Bytes& gif, bool trailing = true, const std::string& name = "show.scr") {
    Bytes file = kLeadIn;
    file.insert(file.end(), gif.begin(), gif.end());
    if (trailing) file.insert(file.end(), {0x2C, 0x07, 0x00, 0xFF});
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(showwriter::WriteFileAtomically(path, file, 0644));
    return path;
  }

  // Decodes with the GIF's full length as the budget unless one is given.
  int Decode(const Bytes& gif, FakeSurface& surface, LONG budget = -1, bool trailing = true) {
    std::string path = Write(gif, trailing);
    if (budget < 0) budget = (LONG)gif.size();
    return DecodeGifImage(path.c_str(), &surface, surface.width(), surface.height(), (LONG)kLeadIn.size(), budget);
  }

  // giflib decodes a GIF of the picture into the picture, and so does the decoder.
  void ExpectDecodesLikeGiflib(const Bytes& gif, const testsupport::Picture& picture, int pitch) {
    testsupport::Picture reference;
    ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, reference));
    ASSERT_EQ(reference.pixels, picture.pixels);
    FakeSurface surface(picture.width, picture.height, pitch);
    EXPECT_EQ(1, Decode(gif, surface));
    EXPECT_EQ(surface.Pixels(), picture.pixels);
    ExpectReleased(surface);
  }

  std::string dir_;
};

std::vector<uint8_t> Row(std::initializer_list<int> values) {
  std::vector<uint8_t> row;
  for (int v : values) row.push_back((uint8_t)v);
  return row;
}

// --- Against giflib's own encoding and decoding ---

struct CorpusCase {
  int width, height, bits;
  bool noise, interlaced, extension;
};

std::string Describe(const CorpusCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(1 << c.bits) + " colours" +
         (c.noise ? " noise" : " smooth") + (c.interlaced ? " interlaced" : "") + (c.extension ? " with GCE" : "");
}

std::vector<CorpusCase> Corpus() {
  std::vector<CorpusCase> corpus = {
      {1, 1, 1, false, false, false},    {1, 1, 8, true, true, false},       {619, 479, 8, true, false, false},
      {619, 479, 8, true, true, true},   {619, 479, 8, false, false, false}, {619, 479, 1, true, true, false},
      {100, 100, 4, false, false, true}, {3, 100, 2, true, true, false},     {255, 7, 7, true, false, false},
      {256, 9, 8, true, true, false},    {640, 2, 8, true, false, false},
  };
  // Every height the interlace passes treat differently, in both orders, with odd widths and
  // every minimum code size giflib writes (2 to 8).
  const int heights[] = {1, 2, 3, 5, 8, 9, 100};
  int n = 0;
  for (int height : heights)
    for (bool interlaced : {false, true}) {
      n++;
      corpus.push_back({13 + 2 * (n % 5) + 40 * (n % 3), height, 1 + n % 8, n % 2 == 0, interlaced, n % 4 == 1});
    }
  return corpus;
}

TEST_F(GifDecoderTest, DecodesLikeGiflib) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(Describe(c));
    testsupport::Picture picture = testsupport::MakePicture(c.width, c.height, c.bits, c.noise, 7u + c.width);
    Bytes gif = testsupport::EncodeGif(picture, {c.interlaced, c.extension});
    ASSERT_FALSE(gif.empty());
    testsupport::Picture reference;
    ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, reference));
    ASSERT_EQ(reference.pixels, picture.pixels);

    FakeSurface surface(c.width, c.height, c.width + 4 + c.width % 3);
    EXPECT_EQ(1, Decode(gif, surface));
    EXPECT_EQ(surface.Pixels(), reference.pixels);
    ExpectReleased(surface);
    EXPECT_EQ(surface.locks, 1);
    EXPECT_EQ(surface.lockFlags, DDLOCK_WAIT);
    EXPECT_EQ(surface.descSize, sizeof(DDSURFACEDESC));
    EXPECT_EQ(surface.lockRect.left, 0);
    EXPECT_EQ(surface.lockRect.top, 0);
    EXPECT_EQ(surface.lockRect.right, c.width);
    EXPECT_EQ(surface.lockRect.bottom, c.height);
  }
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
}

// Long runs of one colour make strings hundreds of pixels long, built one pixel a code; each string is
// the last one plus a pixel, copied whole, also across the points where decoded pixels are placed. A
// short pattern repeated over the whole picture does the same with strings whose pixels differ, so
// that a string copied from the wrong place, or cut one pixel short, shows.
TEST_F(GifDecoderTest, LongStringsDecodeLikeGiflib) {
  const struct {
    const char* name;
    int width, height;
    std::function<uint8_t(int x, int y)> colour;
  } cases[] = {
      {"one colour", 619, 479, [](int, int) { return (uint8_t)1; }},
      {"bands of 37 rows", 619, 479, [](int, int y) { return (uint8_t)(y / 37 % 4); }},
      {"one colour, a narrow surface", 7, 2000, [](int, int) { return (uint8_t)3; }},
      {"three colours in turn", 619, 479, [](int x, int y) { return (uint8_t)((x + 619 * y) % 3); }},
      {"a pattern of five", 640, 480, [](int x, int y) { return (uint8_t)("\0\1\0\2\3"[(x + 640 * y) % 5]); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Picture picture = testsupport::MakePicture(c.width, c.height, 2, false);
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) picture.pixels[(size_t)y * c.width + x] = c.colour(x, y);
    ExpectDecodesLikeGiflib(testsupport::EncodeGif(picture), picture, c.width + 5);
  }
}

// Some encoders begin the image data without a clear code; giflib reads the first code as the start of
// the table, and so does the decoder. Here giflib's own GIFs with their leading clear code taken out.
TEST_F(GifDecoderTest, DataWithoutLeadingClearCodeDecodesLikeGiflib) {
  const CorpusCase cases[] = {
      {80, 120, 8, true, false, false},
      {80, 120, 4, false, true, true},
      {619, 479, 8, true, false, false},  // through full tables and giflib's later clear codes
  };
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    testsupport::Picture picture = testsupport::MakePicture(c.width, c.height, c.bits, c.noise, 11u + c.width);
    Bytes gif = testsupport::DropLeadingClearCode(testsupport::EncodeGif(picture, {c.interlaced, c.extension}));
    ASSERT_FALSE(gif.empty());
    ExpectDecodesLikeGiflib(gif, picture, c.width + 3);
  }
}

// A second independent encoder: ImageMagick's, on its built-in pictures, which writes a graphic
// control extension before the image and chooses its own code sizes and clear points. Profiles are
// stripped: the separator search stops at a 0x2C inside an application extension.
TEST_F(GifDecoderTest, DecodesImageMagickGifsLikeGiflib) {
  const char* convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"logo, 256 colours", {"logo:", "-resize", "300x225"}},
      {"rose, interlaced", {"rose:", "-interlace", "GIF"}},
      {"wizard, 16 colours", {"wizard:", "-resize", "61x77!", "-colors", "16"}},
      {"granite, 4 colours, interlaced", {"granite:", "-colors", "4", "-interlace", "GIF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = dir_ + "/magick.gif";
    std::vector<std::string> argv = {convert};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back("-strip");
    argv.push_back(output);
    testsupport::ProcessResult run = testsupport::RunProcess(argv, {}, 60);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.err;
    Bytes gif;
    ASSERT_TRUE(showwriter::ReadFile(output, gif));
    testsupport::Picture reference;
    ASSERT_TRUE(testsupport::DecodeGifWithGiflib(gif, reference));
    FakeSurface surface(reference.width, reference.height, reference.width + 5);
    EXPECT_EQ(1, Decode(gif, surface));
    EXPECT_EQ(surface.Pixels(), reference.pixels);
    ExpectReleased(surface);
  }
}

// --- Hand-made code streams ---

struct StreamCase {
  const char* name;
  int minCodeSize;
  std::function<void(CodeWriter&)> codes;
  int width;
  std::vector<uint8_t> expected;  // the surface's row; kUnwritten where nothing may be written
};

TEST_F(GifDecoderTest, HandMadeCodeStreams) {
  const StreamCase cases[] = {
      {"literals of minimum code size 9 keep their low 8 bits", 9,
       [](CodeWriter& w) {
         w.Clear();
         for (int code : {300, 5, 511, 514}) w.Code(code);  // 514 = 300, 5
         w.End();
       },
       5, Row({44, 5, 255, 44, 5})},
      {"data without a leading clear code starts the table with its first code", 2,
       [](CodeWriter& w) {
         w.Code(1);  // adds no entry, as after a clear code
         w.Code(6);  // 6 = 1, 1
         w.End();
       },
       3, Row({1, 1, 1})},
      {"data without a leading clear code, first code at or above first free code", 2,
       [](CodeWriter& w) {
         w.Code(7);
         w.Code(2);
         w.End();
       },
       2, Row({0, 2})},
      {"a run of clear codes acts as one", 2,
       [](CodeWriter& w) {
         w.Clear();
         w.Clear();
         w.Clear();
         for (int code : {2, 3, 6}) w.Code(code);
         w.End();
       },
       4, Row({2, 3, 2, 3})},
      {"a clear code followed by the end code", 2,
       [](CodeWriter& w) {
         w.Clear();
         w.End();
       },
       4, Row({kUnwritten, kUnwritten, kUnwritten, kUnwritten})},
      {"a code equal to next slot is old code's string and its first pixel", 2,
       [](CodeWriter& w) {
         w.Clear();
         for (int code : {2, 1, 6, 8}) w.Code(code);  // 6 = 2, 1; 7 = 1, 2; 8 = 2, 1, 2
         w.End();
       },
       7, Row({2, 1, 2, 1, 2, 1, 2})},
      {"a code above next slot is decoded as if it were next slot", 2,
       [](CodeWriter& w) {
         w.Clear();
         w.Code(1);
         w.Code(7);
         w.End();
       },
       3, Row({1, 1, 1})},
      {"a first code at or above first free code gives one pixel 0", 2,
       [](CodeWriter& w) {
         w.Clear();
         w.Code(6);
         w.Code(2);
         w.Clear();
         w.Code(7);
         w.End();
       },
       3, Row({0, 2, 0})},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    CodeWriter writer(c.minCodeSize);
    c.codes(writer);
    HandGif gif;
    gif.width = c.width;
    gif.minCodeSize = c.minCodeSize;
    gif.data = writer.bytes();
    FakeSurface surface(c.width, 1, c.width + 3);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.Pixels(), c.expected);
    ExpectReleased(surface);
  }
}

TEST_F(GifDecoderTest, RowEndsOnFirstPixelAfterClearCode) {
  CodeWriter w(2);
  w.Clear();
  w.Code(1);
  w.Code(2);
  w.Clear();
  w.Code(3);  // the last pixel of row 0
  w.Code(0);  // the first pixel of row 1
  w.Code(1);
  w.Code(6);  // 6 = 3, 0 since the clear code
  w.End();
  HandGif gif;
  gif.width = 3;
  gif.height = 2;
  gif.minCodeSize = 2;
  gif.data = w.bytes();
  FakeSurface surface(3, 3, 5);
  EXPECT_EQ(1, Decode(BuildGif(gif), surface));
  EXPECT_EQ(surface.Pixels(), Row({1, 2, 3, 0, 1, 3, 0, kUnwritten, kUnwritten}));
  ExpectReleased(surface);
}

// Minimum code size 2 fills the table after 4090 entries; codes then stay 12 bits wide and add
// nothing until the next clear code, after which they are 3 bits wide again.
TEST_F(GifDecoderTest, FullTableKeepsTwelveBitCodes) {
  CodeWriter w(2);
  w.Clear();
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4091; i++) {
    int literal = (i * 7 + i / 5) % 4;
    w.Code(literal);
    expected.push_back((uint8_t)literal);
  }
  ASSERT_EQ(w.width(), 12);
  const uint8_t first = expected[0], second = expected[1], last = expected[4089], end = expected[4090];
  w.Code(6);     // the first entry: the first two literals
  w.Code(4095);  // the last entry
  w.Code(3);
  expected.insert(expected.end(), {first, second, last, end, 3});
  w.Clear();  // still 12 bits wide
  ASSERT_EQ(w.width(), 3);
  w.Code(1);
  w.Code(2);
  w.Code(6);  // 6 = 1, 2 now
  expected.insert(expected.end(), {1, 2, 1, 2});
  w.End();
  ASSERT_EQ(expected.size(), 4100u);
  HandGif gif;
  gif.width = 100;
  gif.height = 41;
  gif.minCodeSize = 2;
  gif.data = w.bytes();
  FakeSurface surface(100, 41, 101);
  EXPECT_EQ(1, Decode(BuildGif(gif), surface));
  std::vector<uint8_t> pixels = surface.Pixels();
  expected.resize(pixels.size(), kUnwritten);
  EXPECT_EQ(pixels, expected);
  ExpectReleased(surface);
}

// The show tool writes its GIFs with its own LZW encoder: noise fills the table again and again
// (clear codes at 12 bits), smooth pictures make long strings, a single pixel makes two codes.
TEST_F(GifDecoderTest, TheToolsEncoderWritesWhatGiflibAndThePlayerDecode) {
  const struct {
    int width, height, bits;
    bool noise;
  } cases[] = {{619, 479, 8, true}, {619, 479, 8, false}, {1, 1, 8, false},
               {300, 200, 2, true}, {619, 479, 1, false}, {255, 3, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.noise ? " noise" : " smooth"));
    const testsupport::Picture picture = testsupport::MakePicture(c.width, c.height, c.bits, c.noise, 11);
    showtool::IndexedPicture indexed;
    indexed.width = picture.width;
    indexed.height = picture.height;
    indexed.pixels = picture.pixels;
    for (int i = 0; i < 768; i++) indexed.palette[i] = (uint8_t)(i * 7);
    const Bytes gif = showtool::EncodePlayerGif(indexed);
    ASSERT_FALSE(gif.empty());
    ExpectDecodesLikeGiflib(gif, picture, picture.width + 3);
  }
}

// Codes that straddle sub-blocks of every size, with all widths from 9 to 12 bits.
TEST_F(GifDecoderTest, CodesAcrossSubBlocksOfAnySize) {
  testsupport::Picture picture = testsupport::MakePicture(61, 97, 8, true, 3);
  for (int blockSize : {1, 2, 3, 5, 254, 255}) {
    SCOPED_TRACE(blockSize);
    HandGif gif;
    gif.width = picture.width;
    gif.height = picture.height;
    gif.minCodeSize = 8;
    gif.data = testsupport::LiteralCodes(8, picture.pixels);
    gif.subBlockSize = blockSize;
    FakeSurface surface(picture.width, picture.height, 64);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.Pixels(), picture.pixels);
    ExpectReleased(surface);
  }
}

TEST_F(GifDecoderTest, MinimumCodeSizeOutsideTwoToNineIsRefused) {
  for (int minCodeSize : {0, 1, 10, 11, 255}) {
    SCOPED_TRACE(minCodeSize);
    HandGif gif;
    gif.width = 4;
    gif.minCodeSize = minCodeSize;
    gif.data = testsupport::LiteralCodes(2, {1, 2, 3, 0});
    FakeSurface surface(4, 1, 6);
    EXPECT_EQ(0, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.locks, 1);
    EXPECT_EQ(surface.unlocks, 1);
    EXPECT_EQ(surface.Pixels(), Bytes(4, kUnwritten));
    EXPECT_TRUE(surface.PaddingUntouched());
  }
}

// --- Row order ---

class RowOrderTest : public GifDecoderTest {
 protected:
  // File row k holds pixels of value k, so the surface shows where each row went:
  // the result's entry k is the surface row that file row k landed on.
  std::vector<int> RowOrder(int height, uint8_t packed);
};

std::vector<int> RowOrderTest::RowOrder(int height, uint8_t packed) {
  const int width = 3;
  std::vector<uint8_t> pixels;
  for (int k = 0; k < height; k++) pixels.insert(pixels.end(), width, (uint8_t)k);
  HandGif gif;
  gif.width = width;
  gif.height = height;
  gif.imagePacked = packed;
  gif.data = testsupport::LiteralCodes(8, pixels);
  FakeSurface surface(width, height, width + 2);
  EXPECT_EQ(1, Decode(BuildGif(gif), surface));
  ExpectReleased(surface);
  std::vector<int> order(height, -1);
  for (int y = 0; y < height; y++) {
    uint8_t k = surface.At(0, y);
    for (int x = 1; x < width; x++) EXPECT_EQ(surface.At(x, y), k);
    if (k < height) order[k] = y;
  }
  return order;
}

std::vector<int> Passes(int height) {
  std::vector<int> order;
  const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++)
    for (int row = first[pass]; row < height; row += step[pass]) order.push_back(row);
  return order;
}

TEST_F(RowOrderTest, Interlaced) {
  EXPECT_EQ(RowOrder(5, 0x40), (std::vector<int>{0, 4, 2, 1, 3}));
  EXPECT_EQ(RowOrder(3, 0x40), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(RowOrder(1, 0x40), (std::vector<int>{0}));
  std::vector<int> hundred = RowOrder(100, 0x40);
  EXPECT_EQ(hundred, Passes(100));
  EXPECT_EQ(std::vector<int>(hundred.begin(), hundred.begin() + 14),
            (std::vector<int>{0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 4}));
  EXPECT_EQ(hundred.back(), 99);
  for (int height : {2, 4, 6, 7, 8, 9, 16, 17}) EXPECT_EQ(RowOrder(height, 0x40), Passes(height));
}

TEST_F(RowOrderTest, OnlyPackedByte0x40MeansInterlaced) {
  std::vector<int> inSequence = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint8_t packed : {0x00, 0x60, 0xC0, 0x80, 0x47, 0x41}) {
    SCOPED_TRACE((int)packed);
    EXPECT_EQ(RowOrder(10, packed), inSequence);
  }
  EXPECT_EQ(RowOrder(10, 0x40), Passes(10));
}

// --- The header ---

TEST_F(GifDecoderTest, SignatureIsCaseSensitiveAndVersionIsNotRead) {
  const struct {
    const char* signature;
    int result;
  } cases[] = {{"GIF89a", 1}, {"GIF87a", 1}, {"GIFxyz", 1}, {"gif89a", 0}, {"GIf89a", 0}, {"JIF89a", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    HandGif gif;
    gif.signature = c.signature;
    gif.width = 2;
    gif.data = testsupport::LiteralCodes(8, {9, 8});
    FakeSurface surface(2, 1, 4);
    EXPECT_EQ(c.result, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.lockCalls, c.result);
    EXPECT_EQ(surface.Pixels(), c.result ? Row({9, 8}) : Row({kUnwritten, kUnwritten}));
    ExpectReleased(surface);
  }
}

// The search for the image separator starts behind the colour table, wherever 0x2C bytes stand in
// it, and passes over a graphic control extension.
TEST_F(GifDecoderTest, SeparatorSearchStartsBehindTheColourTable) {
  const struct {
    const char* name;
    std::vector<uint8_t> palette, beforeImage;
  } cases[] = {
      {"table ends in 0x2C", {1, 2, 3, 0x2C, 0x2C, 0x2C, 7, 8, 9, 10, 11, 0x2C}, {}},
      {"graphic control extension", {}, {0x21, 0xF9, 0x04, 0x05, 0x10, 0x00, 0x03, 0x00}},
      {"both", {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C}, {0x21, 0xF9, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandGif gif;
    gif.width = 4;
    gif.tableBits = 2;
    gif.palette = c.palette;
    gif.beforeImage = c.beforeImage;
    gif.minCodeSize = 2;
    gif.data = testsupport::LiteralCodes(2, {3, 1, 2, 0});
    FakeSurface surface(4, 1, 5);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.Pixels(), Row({3, 1, 2, 0}));
    ExpectReleased(surface);
  }
}

// --- Lock ---

TEST_F(GifDecoderTest, LockFailureShowsLockErrorAndWritesNothing) {
  HandGif gif;
  gif.width = 2;
  gif.data = testsupport::LiteralCodes(8, {1, 2});
  FakeSurface surface(2, 1, 4);
  surface.lockResult = DDERR_SURFACELOST;
  EXPECT_EQ(1, Decode(BuildGif(gif), surface));
  EXPECT_EQ(surface.lockCalls, 1);
  EXPECT_EQ(surface.unlocks, 0);
  EXPECT_EQ(surface.Pixels(), Row({kUnwritten, kUnwritten}));
  const auto& boxes = host::testing::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "lock error");
  EXPECT_EQ(boxes[0].caption, "MESSAGE");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(boxes[0].owner, (HWND)NULL);
}

TEST_F(GifDecoderTest, LockWithoutPointerIsUnlockedSilently) {
  HandGif gif;
  gif.width = 2;
  gif.data = testsupport::LiteralCodes(8, {1, 2});
  FakeSurface surface(2, 1, 4);
  surface.nullPointer = true;
  EXPECT_EQ(1, Decode(BuildGif(gif), surface));
  EXPECT_EQ(surface.locks, 1);
  EXPECT_EQ(surface.unlocks, 1);
  EXPECT_EQ(surface.Pixels(), Row({kUnwritten, kUnwritten}));
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
}

TEST_F(GifDecoderTest, FileThatCannotBeOpenedGivesZero) {
  FakeSurface surface(2, 1, 4);
  std::string missing = dir_ + "/no such file";
  EXPECT_EQ(0, DecodeGifImage(missing.c_str(), &surface, 2, 1, 0, 100));
  EXPECT_EQ(0, DecodeGifImage(dir_.c_str(), &surface, 2, 1, 0, 100));
  EXPECT_EQ(surface.lockCalls, 0);
}

// --- Data that does not fit the surface ---

std::vector<uint8_t> Counting(int count) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < count; i++) pixels.push_back((uint8_t)i);
  return pixels;
}

struct FitCase {
  const char* name;
  int gifWidth, gifHeight, pixelCount;
  uint8_t packed;
  int width, height;
  std::vector<std::vector<int>> rows;  // per surface row: the values expected, -1 for unwritten
};

TEST_F(GifDecoderTest, NothingLandsOutsideTheLockedRectangle) {
  const int u = -1;
  const FitCase cases[] = {
      {"GIF wider than the surface: the columns beyond are dropped",
       5,
       3,
       15,
       0x00,
       3,
       3,
       {{0, 1, 2}, {5, 6, 7}, {10, 11, 12}}},
      {"GIF narrower than the surface: its rows follow its own width",
       2,
       3,
       6,
       0x00,
       4,
       3,
       {{0, 1, u, u}, {2, 3, u, u}, {4, 5, u, u}}},
      {"more rows than the surface holds", 2, 9, 18, 0x00, 2, 3, {{0, 1}, {2, 3}, {4, 5}}},
      {"more data than the GIF's rows", 2, 2, 30, 0x00, 2, 2, {{0, 1}, {2, 3}}},
      {"interlaced data beyond the last pass", 2, 3, 20, 0x40, 2, 3, {{0, 1}, {4, 5}, {2, 3}}},
      {"interlaced and wider than the surface", 3, 5, 15, 0x40, 2, 5, {{0, 1}, {9, 10}, {6, 7}, {12, 13}, {3, 4}}},
      {"a GIF width of 0 writes nothing", 0, 2, 8, 0x00, 2, 2, {{u, u}, {u, u}}},
      {"a GIF width of 0, interlaced", 0, 2, 8, 0x40, 2, 2, {{u, u}, {u, u}}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandGif gif;
    gif.width = c.gifWidth;
    gif.height = c.gifHeight;
    gif.imagePacked = c.packed;
    gif.data = testsupport::LiteralCodes(8, Counting(c.pixelCount));
    FakeSurface surface(c.width, c.height, c.width + 2);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        int expected = c.rows[y][x];
        EXPECT_EQ(surface.At(x, y), expected < 0 ? kUnwritten : expected) << "at " << x << "," << y;
      }
    ExpectReleased(surface);
  }
}

// --- Data that runs out or is corrupt ---

// A noisy 16-colour picture: cut anywhere, the decode ends with the file closed and the surface
// unlocked, and every pixel it wrote is the right one; in sequence they form a prefix of the picture.
TEST_F(GifDecoderTest, DataCutAnywhereKeepsWhatArrived) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "in sequence");
    testsupport::Picture picture = testsupport::MakePicture(37, 23, 4, true, 5);
    Bytes gif = testsupport::EncodeGif(picture, {interlaced, true});
    ASSERT_FALSE(gif.empty());
    std::string path = Write(gif);
    size_t lastWritten = 0;
    for (size_t cut = 0; cut <= gif.size(); cut++) {
      SCOPED_TRACE(cut);
      // Once by the budget, once by the end of the file.
      Bytes shortFile(kLeadIn);
      shortFile.insert(shortFile.end(), gif.begin(), gif.begin() + cut);
      std::string cutPath = dir_ + "/cut.gif";
      ASSERT_TRUE(showwriter::WriteFileAtomically(cutPath, shortFile, 0644));
      for (const std::string& file : {path, cutPath}) {
        FakeSurface surface(37, 23, 40);
        LONG budget = file == path ? (LONG)cut : (LONG)gif.size();
        int result = DecodeGifImage(file.c_str(), &surface, 37, 23, (LONG)kLeadIn.size(), budget);
        if (file == path) EXPECT_EQ(result, 1);
        ExpectReleased(surface);
        std::vector<uint8_t> pixels = surface.Pixels();
        size_t written = 0;
        for (size_t i = 0; i < pixels.size(); i++)
          if (pixels[i] != kUnwritten) {
            EXPECT_EQ(pixels[i], picture.pixels[i]) << "pixel " << i;
            written++;
          }
        if (!interlaced && written > 0) EXPECT_NE(pixels[written - 1], kUnwritten);
        if (file == path) {
          EXPECT_GE(written, lastWritten);
          lastWritten = written;
        }
      }
    }
    EXPECT_EQ(lastWritten, picture.pixels.size());
  }
}

TEST_F(GifDecoderTest, EndOfDataBeforeTheEndCode) {
  CodeWriter full(8);
  full.Clear();
  for (int i = 0; i < 10; i++) full.Code(i);
  CodeWriter partial = full;
  full.End();
  partial.Bits(0, 7);  // flush the last code's bits, no end code
  const struct {
    const char* name;
    Bytes data;
    bool terminated;
  } cases[] = {
      {"block terminator before the end code", partial.bytes(), true},
      {"data ends before the end code", partial.bytes(), false},
      {"data ends after the last data block", full.bytes(), false},
      {"no data block at all", {}, true},
      {"data ends after the minimum code size", {}, false},
  };
  for (const auto& c : cases)
    for (bool endOfFile : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (endOfFile ? ", at the end of the file" : ", at the end of the budget"));
      HandGif gif;
      gif.width = 10;
      gif.data = c.data;
      gif.terminated = c.terminated;
      Bytes bytes = BuildGif(gif);
      FakeSurface surface(10, 1, 12);
      EXPECT_EQ(1, Decode(bytes, surface, endOfFile ? 0x7FFFFFFF : (LONG)bytes.size(), !endOfFile));
      std::vector<uint8_t> expected = c.data.empty() ? Bytes(10, kUnwritten) : Counting(10);
      EXPECT_EQ(surface.Pixels(), expected);
      ExpectReleased(surface);
    }
}

// The budget counts bytes from the GIF's first byte; a block it cuts delivers only the bytes within it,
// so only the codes those bytes hold complete are decoded.
TEST_F(GifDecoderTest, BudgetEndingInsideABlockKeepsOnlyTheCodesWithinIt) {
  HandGif gif;
  gif.width = 20;
  gif.tableBits = 1;
  gif.data = testsupport::LiteralCodes(8, Counting(20));  // 9-bit codes: a clear code, then 0, 1, 2, ...
  Bytes bytes = BuildGif(gif);
  const LONG lengthByteCount = (LONG)testsupport::MinCodeSizeOffset(gif) + 2;  // counted from 1
  for (int delivered : {0, 1, 2, 3, 9, 10, 17, 22}) {
    SCOPED_TRACE(delivered);
    FakeSurface surface(20, 1, 22);
    EXPECT_EQ(1, Decode(bytes, surface, lengthByteCount + delivered));
    int complete = delivered * 8 / 9 - 1;
    std::vector<uint8_t> expected = Counting(complete > 0 ? complete : 0);
    expected.resize(20, kUnwritten);
    EXPECT_EQ(surface.Pixels(), expected);
    ExpectReleased(surface);
  }
}

TEST_F(GifDecoderTest, HeaderCutShortDrawsNothing) {
  HandGif gif;
  gif.width = 2;
  gif.tableBits = 1;
  gif.data = testsupport::LiteralCodes(8, {1, 2});
  Bytes whole = BuildGif(gif);
  const size_t minCodeSizeAt = testsupport::MinCodeSizeOffset(gif);
  for (size_t cut = 0; cut < minCodeSizeAt + 1; cut++) {
    SCOPED_TRACE(cut);
    FakeSurface surface(2, 1, 4);
    int result = Decode(Bytes(whole.begin(), whole.begin() + cut), surface, 0x7FFFFFFF, false);
    // Before "GIF" is complete the data is not a GIF; a surface locked for a missing code size
    // is refused like a wrong one.
    EXPECT_EQ(result, cut < 3 || cut + 2 > minCodeSizeAt ? 0 : 1);
    EXPECT_EQ(surface.lockCalls, cut + 2 > minCodeSizeAt ? 1 : 0);
    EXPECT_EQ(surface.Pixels(), Row({kUnwritten, kUnwritten}));
    ExpectReleased(surface);
  }
}

TEST_F(GifDecoderTest, NoImageSeparatorDrawsNothing) {
  HandGif gif;
  gif.tableBits = 1;
  gif.palette = {1, 2, 3, 4, 5, 6};
  Bytes bytes = BuildGif(gif);
  bytes.resize(6 + 7 + 6);
  bytes.insert(bytes.end(), {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00, 0x3B});
  FakeSurface surface(1, 1, 3);
  std::string path = dir_ + "/no-separator.gif";
  ASSERT_TRUE(showwriter::WriteFileAtomically(path, bytes, 0644));
  EXPECT_EQ(1, DecodeGifImage(path.c_str(), &surface, 1, 1, 0, (LONG)bytes.size()));
  EXPECT_EQ(surface.lockCalls, 0);
}

// A code chain through entries that name themselves as their prefix would loop for ever; it ends
// the decode with the pixels before it kept.
TEST_F(GifDecoderTest, CorruptCodeChainsEndTheDecode) {
  const struct {
    const char* name;
    std::function<void(CodeWriter&)> codes;
    int width;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"an entry that is its own prefix",
       [](CodeWriter& w) {
         w.Clear();
         w.Code(1);
         w.Code(7);  // above next slot: old code becomes 7
         w.Code(6);  // adds entry 7 with prefix 7
         w.Code(7);
         w.Code(2);
         w.End();
       },
       7, Row({1, 1, 1, 1, 1, kUnwritten, kUnwritten})},
      {"a chain into an entry not defined yet",
       [](CodeWriter& w) {
         w.Clear();
         for (int code : {3, 6, 7}) w.Code(code);  // 6 = 3, 3; 7 = 3, 3, 3
         w.Code(15);                               // above next slot 8: old code becomes 15
         w.Code(1);                                // adds entry 9 with prefix 15
         w.Code(9);
         w.End();
       },
       12, Row({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, kUnwritten})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodeWriter writer(2);
    c.codes(writer);
    HandGif gif;
    gif.width = c.width;
    gif.minCodeSize = 2;
    gif.data = writer.bytes();
    FakeSurface surface(c.width, 1, c.width + 2);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    EXPECT_EQ(surface.Pixels(), c.expected);
    ExpectReleased(surface);
  }
}

// Random code data of every minimum code size, in random sub-blocks: whatever it decodes to, it stays
// inside the rectangle and the surface is unlocked.
TEST_F(GifDecoderTest, RandomCodeDataStaysInside) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; round++) {
    HandGif gif;
    gif.width = 1 + (int)(random() % 40);
    gif.height = 1 + (int)(random() % 40);
    gif.minCodeSize = 2 + round % 8;
    gif.imagePacked = round % 3 == 0 ? 0x40 : 0x00;
    gif.subBlockSize = 1 + (int)(random() % 255);
    gif.data.resize(random() % 3000);
    for (uint8_t& b : gif.data) b = (uint8_t)random();
    FakeSurface surface(1 + (int)(random() % 40), 1 + (int)(random() % 40), 41);
    EXPECT_EQ(1, Decode(BuildGif(gif), surface));
    ExpectReleased(surface);
  }
}

}  // namespace
