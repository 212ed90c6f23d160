// Where a player's own bytes end, so that the show tool tells a bare player from a show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/modes.h"
#include "show/show_block.h"
#include "tests/test_show_tool_common.h"
#include "tools/show_file.h"

namespace {

using showtest::Bytes;

// A PE file with two sections whose raw data ends at 0x1600, padded with zeros to 0x3000.
Bytes FakePe(uint32_t certificateAt = 0, uint32_t certificateSize = 0) {
  // The vector starts as zeros, so whatever is not written below, including everything from 0x1600
  // on, stays padding.
  Bytes file(0x3000, 0);
  file[0] = 'M';
  file[1] = 'Z';
  // The long at 0x3C of the DOS header gives the position of the PE signature, here 0x40.
  showwriter::PutLong(file, 0x3C, 0x40);
  const uint8_t pe[] = {'P', 'E', 0, 0};
  std::copy(std::begin(pe), std::end(pe), file.begin() + 0x40);
  // The COFF header follows the four signature bytes and is 20 bytes long, so the optional header
  // starts at 0x58 and the section table at 0x58 + 0xE0 = 0x138.
  const uint32_t coff = 0x44, optional = coff + 20, table = optional + 0xE0;
  file[coff + 2] = 2;      // sections
  file[coff + 16] = 0xE0;  // size of the optional header
  file[optional] = 0x0B;   // PE32
  file[optional + 1] = 0x01;
  showwriter::PutLong(file, optional + 92, 16);  // data directories
  // Data directories start 96 bytes into a PE32 optional header and take 8 bytes apiece, so + 32
  // is entry 4, the certificate table. Its address is a file offset, unlike the other directories'
  // memory addresses. The default zeros mean no certificate.
  showwriter::PutLong(file, optional + 96 + 32, (int32_t)certificateAt);
  showwriter::PutLong(file, optional + 96 + 36, (int32_t)certificateSize);
  // In a 40-byte section header, + 16 is the raw size and + 20 the raw file offset. The first
  // section covers 0x400 to 0x600, the second 0x600 to 0x1600, which is the end the tests expect.
  showwriter::PutLong(file, table + 16, 0x200);
  showwriter::PutLong(file, table + 20, 0x400);
  showwriter::PutLong(file, table + 40 + 16, 0x1000);
  showwriter::PutLong(file, table + 40 + 20, 0x600);
  // A varied pattern tells section data from padding; the last byte, at 0x15FF, is 0xFA and not
  // zero.
  for (uint32_t i = 0x400; i < 0x1600; i++) file[i] = (uint8_t)(i * 7 + 1);
  return file;
}

TEST(ShowToolExecutable, APeEndsWithItsLastSectionOrItsCertificate) {
  showtool::ExecutableInfo info = showtool::ReadExecutable(FakePe());
  EXPECT_EQ(info.kind, showtool::ExecutableKind::Pe);
  EXPECT_EQ(info.end, 0x1600u);
  // The certificate lies past the sections with a gap of zeros between, so the end moves from
  // 0x1600 to 0x2000 + 0x180 = 0x2180.
  Bytes signedPe = FakePe(0x2000, 0x180);
  for (uint32_t i = 0x2000; i < 0x2180; i++) signedPe[i] = 0xA5;
  EXPECT_EQ(showtool::ReadExecutable(signedPe).end, 0x2180u);
  EXPECT_EQ(showtool::TemplateProblem(signedPe), "");
}

TEST(ShowToolExecutable, APaddedPeIsATemplateUntilABlockIsAppended) {
  Bytes pe = FakePe();
  EXPECT_EQ(showtool::TemplateProblem(pe), "");
  showwriter::ShowSettings settings;
  settings.image.width = settings.image.height = 4;
  // The block is built for the offset where it will stand, so the size is taken before the insert
  // makes the file longer. That offset, 0x3000, is the 12288 in the message below.
  Bytes block = showwriter::BuildBlock(settings, testsupport::EncodeGif(testsupport::MakePicture(4, 4, 8, true)),
                                       (uint32_t)pe.size());
  pe.insert(pe.end(), block.begin(), block.end());
  EXPECT_NE(showtool::TemplateProblem(pe).find("already carries a show block (at offset 12288)"), std::string::npos);
  showtool::BlockSearch search = showtool::FindShowBlock(pe);
  EXPECT_TRUE(search.found);
  EXPECT_EQ(search.offset, 0x3000u);
}

TEST(ShowToolExecutable, ACutShortExecutableIsNoTemplate) {
  Bytes pe = FakePe();
  // The cut falls inside the second section, which runs to 0x1600; the headers and section table
  // stay whole and still promise the missing bytes.
  pe.resize(0x1000);
  EXPECT_EQ(showtool::TemplateProblem(pe), "is cut short: its own sections run past its end");
}

TEST(ShowToolExecutable, TheHostPlayerIsABareTemplate) {
  const Bytes player = showtest::ReadBytes(testsupport::PlayerPath());
  showtool::ExecutableInfo info = showtool::ReadExecutable(player);
  EXPECT_EQ(info.kind, showtool::ExecutableKind::Elf);
  // The player file goes on past the end its ELF headers account for, and must still count as a
  // bare template.
  EXPECT_LT(info.end, player.size());
  EXPECT_EQ(showtool::TemplateProblem(player), "");
  // Stricter than finding no block: not even a signature may turn up in the player's own bytes.
  EXPECT_FALSE(showtool::FindShowBlock(player).sawSignature);
}

// The Windows player, when the Windows build has been made in this tree.
TEST(ShowToolExecutable, TheWindowsPlayerTakesAShowAtItsEnd) {
  const std::string scr = std::string(QB_SOURCE_DIR) + "/build/windows/QuillbrookAnimator.scr";
  struct stat info;
  if (stat(scr.c_str(), &info) != 0) GTEST_SKIP() << "no Windows player at " << scr;
  const Bytes player = showtest::ReadBytes(scr);
  // A packed block goes at the end of the template, so the player's size must equal the fixed
  // Windows block offset.
  ASSERT_EQ(player.size(), showwriter::kWindowsBlockOffset);
  EXPECT_EQ(showtool::ReadExecutable(player).kind, showtool::ExecutableKind::Pe);
  EXPECT_EQ(showtool::TemplateProblem(player), "");

  const std::string dir = testsupport::ScratchDirectory("windows");
  const testsupport::Picture picture = testsupport::MakePicture(30, 30, 8, true);
  ASSERT_TRUE(showtest::WriteBytes(dir + "/picture.gif", testsupport::EncodeGif(picture)));
  testsupport::ProcessResult run =
      showtest::RunTool({"pack", "--template", scr, "--image", dir + "/picture.gif", "-o", dir + "/Show.scr"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  run = showtest::RunTool({"info", dir + "/Show.scr"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("PE executable (Windows player)\nshow block at offset 53248"), std::string::npos) << run.out;
  // The GIF data starts 397 bytes into the block: 53248 + 397 = 53645.
  EXPECT_NE(run.out.find("dataOffset 53645,"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("REFUSED"), std::string::npos) << run.out;

  // The Windows show moved onto the host player, and back onto the Windows player.
  run = showtest::RunTool({"import", dir + "/Show.scr", "-o", dir + "/show", "--template", testsupport::PlayerPath()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  strcpy(g_dataPath, (dir + "/show").c_str());
  ASSERT_EQ(ReadShowHeader(), 1);
  const ImageRecord& r = g_showHeader.images[0];
  // The block now stands at the host player's offset, so import must have rewritten the data
  // offset; the Windows value 53645 would point at the wrong bytes.
  EXPECT_EQ(r.dataOffset, (LONG)kShowBlockOffset + 397);
  EXPECT_EQ(showtest::DecodeWithPlayer(g_dataPath, r.width, r.height, r.dataOffset, r.dataLength), picture.pixels);
  run = showtest::RunTool({"import", dir + "/show", "-o", dir + "/Again.scr", "--template", scr});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Equality of whole files shows that the round trip lost nothing, offsets included.
  EXPECT_EQ(showtest::ReadBytes(dir + "/Again.scr"), showtest::ReadBytes(dir + "/Show.scr"));
}

}  // namespace
