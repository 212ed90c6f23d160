// quillbrook-show import: a show made for a player of another length, moved onto our player.
#include <gtest/gtest.h>

#include "app/modes.h"
#include "show/show_block.h"
#include "tests/test_show_tool_common.h"

namespace {

using showtest::Bytes;

// A stand-in for another player: an ELF header whose one segment, its code, is codeLength bytes
// and holds the signature text as a player's code does, then zero padding up to length.
Bytes OtherPlayer(uint32_t codeLength, uint32_t length) {
  // length must be at least codeLength, and codeLength at least 0x100 + 18, or the fill below gets
  // a range that runs backwards or past the buffer. The zeros set here also serve as the segment's
  // file offset and as the padding after the code.
  Bytes file(length, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::copy(std::begin(ident), std::end(ident), file.begin());
  // The program header follows straight after the 64-byte ELF header, so its fields are counted
  // from 0x40; 56 is the size of one 64-bit entry.
  showwriter::PutLong(file, 0x20, 0x40);                        // e_phoff
  file[0x36] = 56;                                              // e_phentsize
  file[0x38] = 1;                                               // e_phnum
  showwriter::PutLong(file, 0x40 + 0x20, (int32_t)codeLength);  // p_filesz of a segment at offset 0
  const std::string text = "QuillbrookAnimator";
  std::copy(text.begin(), text.end(), file.begin() + 0x100);
  // Code and padding must differ: with a codeLength of 0x2000, bytes 0x112 to 0x1FFF become 0xFF
  // and everything from 0x2000 on stays 0.
  std::fill(file.begin() + 0x100 + 18, file.begin() + codeLength, 0xFF);
  return file;
}

// An old show: a player of the given length (or none: a development build's "file.dat") with
// the block at its end, offsets counted from there.
Bytes OldShow(uint32_t playerLength, const showwriter::ShowSettings& settings, const Bytes& gif) {
  Bytes file;
  // The code is capped at 0x2000 bytes, so a player of 53248 bytes has 45056 bytes of zero padding
  // between its code and the block. With length 0 the block starts the file.
  if (playerLength) file = OtherPlayer(std::min<uint32_t>(playerLength, 0x2000), playerLength);
  Bytes block = showwriter::BuildBlock(settings, gif, playerLength);
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

struct ImportCase {
  const char* name;
  uint32_t oldLength;
  bool interlaced;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportTest : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportTest, MovesEveryOffsetSoThePictureIsFoundAgain) {
  const ImportCase& c = GetParam();
  const std::string dir = testsupport::ScratchDirectory("import");
  testsupport::Picture picture = testsupport::MakePicture(61, 47, 8, true, 3);
  const Bytes gif = testsupport::EncodeGif(picture, {.interlaced = c.interlaced});
  showwriter::ShowSettings settings;
  settings.image.width = 61;
  settings.image.height = 47;
  // Neither the count nor the message is the default, so reading them back shows that the old
  // block's settings were carried over.
  settings.spriteCount = 9;
  settings.message = "moved along";
  const Bytes old = OldShow(c.oldLength, settings, gif);
  ASSERT_TRUE(showtest::WriteBytes(dir + "/old", old));

  testsupport::ProcessResult run =
      showtest::RunTool({"import", dir + "/old", "-o", dir + "/new", "--template", testsupport::PlayerPath()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The plus sign in the expected text is a literal, so each case here needs an old player shorter
  // than kShowBlockOffset. The move in the other direction has its own test below.
  const long shift = (long)kShowBlockOffset - (long)c.oldLength;
  EXPECT_NE(run.out.find("data offsets moved by +" + std::to_string(shift)), std::string::npos) << run.out;

  const Bytes file = showtest::ReadBytes(dir + "/new");
  // The old file without its player is the block with its GIF, and the new file must be exactly
  // that behind the new player.
  ASSERT_EQ(file.size(), kShowBlockOffset + old.size() - c.oldLength);
  strcpy(g_dataPath, (dir + "/new").c_str());
  // The header is a global that outlives a test case. Without this reset, values left by an
  // earlier case could satisfy the checks below.
  g_showHeader = ShowHeader();
  ASSERT_EQ(ReadShowHeader(), 1);
  EXPECT_EQ(g_showHeader.spriteCount, 9);
  EXPECT_STREQ(g_showHeader.message, "moved along");
  const ImageRecord& r = g_showHeader.images[0];
  EXPECT_EQ(r.dataOffset, (LONG)(kShowBlockOffset + 397));
  EXPECT_EQ(r.dataLength, (LONG)gif.size());
  // Ends the test here if the record points outside the file, since the comparisons below read
  // dataLength bytes from that offset.
  ASSERT_LE((size_t)r.dataOffset + r.dataLength, file.size());
  EXPECT_TRUE(std::equal(gif.begin(), gif.end(), file.begin() + r.dataOffset));
  // The picture is decoded twice: by giflib, which does not depend on the player, and then by the
  // player's decoder from the file itself.
  testsupport::Picture decoded;
  ASSERT_TRUE(testsupport::DecodeGifWithGiflib(
      Bytes(file.begin() + r.dataOffset, file.begin() + r.dataOffset + r.dataLength), decoded));
  EXPECT_EQ(decoded.pixels, picture.pixels);
  EXPECT_EQ(showtest::DecodeWithPlayer(g_dataPath, r.width, r.height, r.dataOffset, r.dataLength), picture.pixels);
  // The four unused records hold no data and point just past the only GIF, which is the end of the
  // file, so they have to move by the same shift.
  for (int i = 1; i < 5; i++) EXPECT_EQ(g_showHeader.images[i].dataOffset, (LONG)file.size()) << i;
}

INSTANTIATE_TEST_SUITE_P(OldPlayers, ImportTest,
                         testing::Values(ImportCase{"DataFile", 0, false}, ImportCase{"ShorterPlayer", 53248, true},
                                         ImportCase{"OddLength", 100001, false}),
                         [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST(ShowToolImport, ALongerOldPlayerMovesTheOffsetsBack) {
  const std::string dir = testsupport::ScratchDirectory("import-back");
  const Bytes gif = testsupport::EncodeGif(testsupport::MakePicture(5, 5, 8, true));
  showwriter::ShowSettings settings;
  settings.image.width = settings.image.height = 5;
  // The shift is kShowBlockOffset - (kShowBlockOffset + 4096) = -4096.
  const uint32_t longer = kShowBlockOffset + 4096;
  ASSERT_TRUE(showtest::WriteBytes(dir + "/old", OldShow(longer, settings, gif)));
  testsupport::ProcessResult run =
      showtest::RunTool({"import", dir + "/old", "-o", dir + "/new", "--template", testsupport::PlayerPath()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("moved by -4096"), std::string::npos) << run.out;
  const Bytes file = showtest::ReadBytes(dir + "/new");
  EXPECT_EQ(showwriter::GetLong(file, kShowBlockOffset + showwriter::ImageRecordOffset(0) + showwriter::kDataOffsetAt),
            (int32_t)(kShowBlockOffset + 397));
}

TEST(ShowToolImport, ThePlayersOwnSignatureIsNotTakenForABlock) {
  // The player's code holds the signature text too; the block is the one after its code.
  const std::string dir = testsupport::ScratchDirectory("import-own");
  const Bytes gif = testsupport::EncodeGif(testsupport::MakePicture(5, 5, 8, true));
  showwriter::ShowSettings settings;
  settings.image.width = settings.image.height = 5;
  const Bytes old = OldShow(70000, settings, gif);
  const std::string signature = "QuillbrookAnimator";
  // Checks the setup: a search that stopped at the first signature would find the copy in the
  // player's code at 0x100, not the block at 70000.
  ASSERT_EQ(std::search(old.begin(), old.end(), signature.begin(), signature.end()), old.begin() + 0x100);
  ASSERT_TRUE(showtest::WriteBytes(dir + "/old", old));
  testsupport::ProcessResult run =
      showtest::RunTool({"import", dir + "/old", "-o", dir + "/new", "--template", testsupport::PlayerPath()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("its block at offset 70000"), std::string::npos) << run.out;
}

}  // namespace
