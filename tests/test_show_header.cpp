// Reading the show block's header from the player's own file.
#include <gtest/gtest.h>

#include <string>

#include "app/modes.h"
#include "platform/host/host.h"
#include "platform/host/testing.h"
#include "show/show_block.h"
#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tools/show_writer.h"

namespace {

using showwriter::Bytes;

// A show file as the delivered player carries it: the player's bytes up to the block offset
// (zeros stand in for the code), the block, one zero byte, a 100 x 100 GIF of 4,521 bytes.
Bytes DeliveredShowFile() {
  testsupport::Picture picture = testsupport::MakePicture(100, 100, 8, false);
  Bytes gif = testsupport::EncodeGif(picture);
  // A longer GIF would be cut by the resize below. EXPECT is used because ASSERT needs a function
  // that returns nothing.
  EXPECT_LT(gif.size(), 4521u);
  gif.resize(4521, 0);  // trailing bytes after the GIF's trailer are never read
  showwriter::ShowSettings settings;
  settings.image = {100, 100, 250, 'g'};
  Bytes file(kShowBlockOffset, 0);
  // The offset is passed in because the image records count from the start of the file, not from
  // the start of the block.
  Bytes block = showwriter::BuildBlock(settings, gif, kShowBlockOffset);
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

class ShowHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDirectory("header");
    // ReadShowHeader fills this global, which all tests share. Left as it was, a value from an
    // earlier test could pass for one just read.
    memset(&g_showHeader, 0, sizeof g_showHeader);
    host::testing::ClearMessageBoxCalls();
  }
  // Writes the show file and points the reader at it, as DeriveOwnPath would.
  void UseFile(const Bytes& bytes) {
    std::string path = dir_ + "/show.scr";
    ASSERT_TRUE(showwriter::WriteFileAtomically(path, bytes, 0755));
    std::string windows = host::WindowsPath(path);
    // strcpy does not check the size, so the path must fit in g_dataPath with its ending zero.
    ASSERT_LT(windows.size(), sizeof g_dataPath);
    strcpy(g_dataPath, windows.c_str());
  }
  std::string dir_;
};

TEST_F(ShowHeaderTest, DeliveredBlockGivesEveryField) {
  Bytes file = DeliveredShowFile();
  UseFile(file);
  ASSERT_EQ(1, ReadShowHeader());
  const ShowHeader& h = g_showHeader;
  EXPECT_EQ(h.headerWord, 3);
  const ImageRecord& r = h.images[0];
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.transparentIndex, 250);
  // The message takes the 255 bytes from 141 to 395 of the block, one zero byte follows at 396,
  // and the GIF starts at 397.
  EXPECT_EQ(r.dataOffset, (LONG)(kShowBlockOffset + 397));
  EXPECT_EQ(r.dataLength, 4521);
  EXPECT_EQ(r.imageType, 'g');
  for (int i = 1; i < 5; i++) {
    const ImageRecord& e = h.images[i];
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    EXPECT_EQ(e.transparentIndex, 999);
    EXPECT_EQ(e.dataOffset, (LONG)file.size()) << "record " << i << " points at the file's end";
    EXPECT_EQ(e.dataLength, 0);
    EXPECT_EQ(e.imageType, 'g');
  }
  // DeliveredShowFile sets the image only, so these are the values the writer gives to settings
  // nobody touched, and so is the message below.
  const BYTE expected[14] = {4, 1, 2, 1, 50, 3, 1, 0, 0, 0, 1, 0, 1, 250};
  const BYTE actual[14] = {h.spriteCount, h.collisionOn,     h.scrollSpeed,     h.fontFace,  h.fontHeight,
                           h.textPlace,   h.fontWeight,      h.italic,          h.reservedA, h.reservedB,
                           h.fixedBackground, h.backgroundIndex, h.reservedC, h.textColorIndex};
  for (int i = 0; i < 14; i++) EXPECT_EQ(actual[i], expected[i]) << "setting byte " << i;
  EXPECT_STREQ(h.message, "QuillbrookAnimator");
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
}

struct RefusalCase {
  const char* name;
  // Changes one thing in a file that is otherwise accepted, so the refusal can only come from that
  // change.
  void (*damage)(Bytes& file);
};

class ShowHeaderRefusalTest : public ShowHeaderTest, public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal gives 0 without a box of the reader's own: the caller says "corrupt header".
TEST_P(ShowHeaderRefusalTest, RefusesWithoutMessage) {
  Bytes file = DeliveredShowFile();
  GetParam().damage(file);
  UseFile(file);
  EXPECT_EQ(0, ReadShowHeader());
  EXPECT_TRUE(host::testing::MessageBoxCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowHeaderRefusalTest,
    ::testing::Values(
        RefusalCase{"SignatureCase", [](Bytes& f) { f[kShowBlockOffset + 5] = 'B'; }},  // "QuillBrook..."
        RefusalCase{"SignatureLastByte", [](Bytes& f) { f[kShowBlockOffset + 17] = 'R'; }},
        RefusalCase{"EndsAtBlockOffset", [](Bytes& f) { f.resize(kShowBlockOffset); }},
        RefusalCase{"EndsInsideSignature", [](Bytes& f) { f.resize(kShowBlockOffset + 17); }},
        RefusalCase{"WidthZero", [](Bytes& f) { showwriter::PutLong(f, kShowBlockOffset + 22, 0); }},
        RefusalCase{"Width620", [](Bytes& f) { showwriter::PutLong(f, kShowBlockOffset + 22, 620); }},
        RefusalCase{"WidthNegative", [](Bytes& f) { showwriter::PutLong(f, kShowBlockOffset + 22, -5); }},
        RefusalCase{"HeightZero", [](Bytes& f) { showwriter::PutLong(f, kShowBlockOffset + 26, 0); }},
        RefusalCase{"Height480", [](Bytes& f) { showwriter::PutLong(f, kShowBlockOffset + 26, 480); }},
        // Cut inside record 0's height: the missing bytes read as -1.
        RefusalCase{"CutInsideHeight", [](Bytes& f) { f.resize(kShowBlockOffset + 28); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(ShowHeaderTest, LargestPlaceableImageIsAccepted) {
  Bytes file = DeliveredShowFile();
  // One below the refused 620 and 480, so these two tests fix the limits from both sides. The GIF
  // stays 100 x 100: the reader does not compare it with the record.
  showwriter::PutLong(file, kShowBlockOffset + 22, 619);
  showwriter::PutLong(file, kShowBlockOffset + 26, 479);
  UseFile(file);
  EXPECT_EQ(1, ReadShowHeader());
}

TEST_F(ShowHeaderTest, MissingFileSaysErrorOpeningFile) {
  std::string path = host::WindowsPath(dir_ + "/absent.scr");
  strcpy(g_dataPath, path.c_str());
  EXPECT_EQ(0, ReadShowHeader());
  // ASSERT, because the next line takes the first box and there must be one. Unlike a damaged
  // header, a file that cannot be opened does get a box from the reader.
  ASSERT_EQ(host::testing::MessageBoxCalls().size(), 1u);
  const auto& box = host::testing::MessageBoxCalls()[0];
  EXPECT_EQ(box.text, "error opening file");
  EXPECT_EQ(box.caption, "");
  EXPECT_EQ(box.type, MB_OK);
  EXPECT_EQ(box.owner, (HWND)NULL);
}

TEST_F(ShowHeaderTest, HeaderCutShortReadsMinusOneAnd255) {
  Bytes file = DeliveredShowFile();
  file.resize(kShowBlockOffset + 30);  // record 0 ends inside transparentIndex
  UseFile(file);
  // Width and height are still whole and in range, so the header is accepted although everything
  // behind them is missing.
  ASSERT_EQ(1, ReadShowHeader());
  const ShowHeader& h = g_showHeader;
  EXPECT_EQ(h.images[0].width, 100);
  EXPECT_EQ(h.images[0].height, 100);
  EXPECT_EQ(h.images[0].transparentIndex, -1);
  EXPECT_EQ(h.images[0].dataOffset, -1);
  // A plain char may be signed and would then compare as -1, so the cast is needed to see 255.
  EXPECT_EQ((BYTE)h.images[0].imageType, 255);
  EXPECT_EQ(h.images[4].dataLength, -1);
  EXPECT_EQ(h.spriteCount, 255);
  EXPECT_EQ(h.textColorIndex, 255);
  EXPECT_STREQ(h.message, "");
}

TEST_F(ShowHeaderTest, CutInsideSettingsKeepsWhatWasThere) {
  Bytes file = DeliveredShowFile();
  // The settings start at 127, behind five records of 21 bytes from 22 on, so a cut at 131 keeps
  // four of them. fontHeight is the first one missing and reads as 255.
  file.resize(kShowBlockOffset + 131);  // spriteCount .. fontFace present
  UseFile(file);
  ASSERT_EQ(1, ReadShowHeader());
  EXPECT_EQ(g_showHeader.spriteCount, 4);
  EXPECT_EQ(g_showHeader.fontFace, 1);
  EXPECT_EQ(g_showHeader.fontHeight, 255);
  EXPECT_EQ(g_showHeader.images[4].imageType, 'g');
}

struct MessageCase {
  std::string bytes;  // the 255 message bytes as they stand in the block
  size_t length;      // the text's length as the player sees it
};
// GoogleTest calls this to show the parameter. The length is enough to tell the cases apart and
// keeps raw message bytes out of the output.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << "length " << c.length; }

class ShowMessageTest : public ShowHeaderTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ShowMessageTest, TextEndsAtFirstZeroOrAt255) {
  Bytes file = DeliveredShowFile();
  const std::string& m = GetParam().bytes;
  // All 255 bytes are written, with zeros behind a short text, so nothing of the writer's own
  // message remains. "Hello", a zero and "hidden" must read as 5 characters.
  for (size_t i = 0; i < 255; i++) file[kShowBlockOffset + 141 + i] = i < m.size() ? (uint8_t)m[i] : 0;
  UseFile(file);
  ASSERT_EQ(1, ReadShowHeader());
  EXPECT_EQ(strlen(g_showHeader.message), GetParam().length);
  // A text of 255 characters fills the block's whole field with no zero in it, so the ending zero
  // has to come from the reader, in the 256th place.
  EXPECT_EQ(g_showHeader.message[255], 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowMessageTest,
                         ::testing::Values(MessageCase{std::string(255, 'M'), 255},
                                           MessageCase{std::string("Hello") + '\0' + "hidden", 5},
                                           MessageCase{"", 0}, MessageCase{std::string(254, '\xE9'), 254}));

}  // namespace
