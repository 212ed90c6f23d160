// Loading the show's 256 colours from where a GIF keeps its global colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/gif.h"
#include "tests/support/gif_maker.h"
#include "tests/support/paths.h"
#include "tools/show_writer.h"

namespace {

using showwriter::Bytes;

// Checks which file bytes LoadGifPalette turns into colours. The tests build a show file with
// WriteFile, hand the loader its path and an offset, and compare the 256 entries with the bytes
// starting 13 past that offset, three to an entry. The loader changes the caller's array in place,
// so the values set beforehand reveal entries it skipped. Its result is 0 even when the file is
// too short for the table, and 2 when the file cannot be opened.
class PaletteLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDirectory("palette");
    // A sentinel in every entry shows what the loader wrote and what it left alone.
    for (PALETTEENTRY& e : palette_) e = {1, 2, 3, 0};
  }
  // The GIF lies behind 100 bytes of something else, as in a show file.
  std::string WriteFile(const Bytes& gif, size_t fillerAfter = 0) {
    // The two fillers differ, 0x5A before the GIF and 0x77 after it, so a table read from the
    // wrong place does not match by accident.
    Bytes file(kOffset + gif.size() + fillerAfter, 0x77);
    std::fill(file.begin(), file.begin() + kOffset, 0x5A);
    std::copy(gif.begin(), gif.end(), file.begin() + kOffset);
    std::string path = dir_ + "/show.scr";
    // EXPECT, because a failing ASSERT returns without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(showwriter::WriteFileAtomically(path, file, 0644));
    return path;
  }
  static constexpr LONG kOffset = 100;
  std::string dir_;
  PALETTEENTRY palette_[256];
};

TEST_F(PaletteLoaderTest, FullTableIsThePalette) {
  testsupport::Picture picture = testsupport::MakePicture(5, 5, 8, true);
  std::string path = WriteFile(testsupport::EncodeGif(picture));
  EXPECT_EQ(0, LoadGifPalette(path.c_str(), palette_, kOffset));
  for (int i = 0; i < 256; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(palette_[i].peRed, picture.palette[3 * i]);
    EXPECT_EQ(palette_[i].peGreen, picture.palette[3 * i + 1]);
    EXPECT_EQ(palette_[i].peBlue, picture.palette[3 * i + 2]);
    EXPECT_EQ(palette_[i].peFlags, 0);
  }
}

// The loader does not read the GIF: a smaller table (or none) is followed by whatever bytes follow it.
TEST_F(PaletteLoaderTest, SmallerTableTakesTheBytesThatFollow) {
  for (int bits : {1, 4, 7}) {
    SCOPED_TRACE(bits);
    testsupport::Picture picture = testsupport::MakePicture(40, 40, bits, true, 9);
    Bytes gif = testsupport::EncodeGif(picture);
    // The 768 bytes read end at 100 + 13 + 768 = 881. With 800 bytes of filler the file is longer
    // than 900, so the comparison below stays inside it.
    std::string path = WriteFile(gif, 800);
    Bytes file;
    ASSERT_TRUE(showwriter::ReadFile(path, file));
    EXPECT_EQ(0, LoadGifPalette(path.c_str(), palette_, kOffset));
    for (int i = 0; i < 256; i++) {
      const uint8_t* rgb = &file[kOffset + 13 + 3 * i];
      ASSERT_EQ(palette_[i].peRed, rgb[0]) << i;
      ASSERT_EQ(palette_[i].peGreen, rgb[1]) << i;
      ASSERT_EQ(palette_[i].peBlue, rgb[2]) << i;
      ASSERT_EQ(palette_[i].peFlags, 0) << i;
    }
    // The GIF's own colours still come first: with 1 bit, entries 0 and 1 are the picture's and
    // entry 2 onwards is other data.
    for (int i = 0; i < (1 << bits); i++) ASSERT_EQ(palette_[i].peRed, picture.palette[3 * i]) << i;
  }
}

TEST_F(PaletteLoaderTest, FileThatCannotBeOpenedLeavesThePalette) {
  std::string missing = dir_ + "/no such file";
  // A directory has to fail just like a missing name. The sentinel is not set again between the
  // two, since neither call may touch it.
  for (const std::string& path : {missing, dir_}) {
    EXPECT_EQ(2, LoadGifPalette(path.c_str(), palette_, 0));
    for (const PALETTEENTRY& e : palette_) {
      EXPECT_EQ(e.peRed, 1);
      EXPECT_EQ(e.peGreen, 2);
      EXPECT_EQ(e.peBlue, 3);
    }
  }
}

// Entries beyond the end of the file are black; an offset the file cannot be moved to gives all black.
TEST_F(PaletteLoaderTest, MissingBytesAreBlack) {
  // Values run from 200 to 249, so a byte taken from the file cannot pass for the black of a
  // missing one.
  Bytes colours;
  for (int i = 0; i < 100; i++) colours.push_back((uint8_t)(200 + i % 50));
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
  gif.insert(gif.end(), colours.begin(), colours.end());
  std::string path = WriteFile(gif);

  const struct {
    const char* name;
    LONG offset;
    // Table bytes the file can still supply. The file is 100 + 13 + 100 = 213 bytes long, so
    // offset 200 starts reading exactly at its end and gets 0.
    int bytesRead;
  } cases[] = {
      {"the file ends inside the table", kOffset, 100}, {"the file ends at the table's start", kOffset + 100, 0},
      {"the offset lies beyond the end", 1 << 20, 0},   {"a negative offset", -200, 0},
      {"an offset near the largest", 0x7FFFFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, or black left by the previous case would hide entries this call
    // failed to write.
    for (PALETTEENTRY& e : palette_) e = {1, 2, 3, 0};
    EXPECT_EQ(0, LoadGifPalette(path.c_str(), palette_, c.offset));
    for (int i = 0; i < 256; i++) {
      const uint8_t* channel[3] = {&palette_[i].peRed, &palette_[i].peGreen, &palette_[i].peBlue};
      for (int k = 0; k < 3; k++) {
        // With 100 bytes, entry 33 is split: its red is byte 99, the last one (249), while its
        // green and blue are already 0.
        int at = 3 * i + k;
        ASSERT_EQ(*channel[k], at < c.bytesRead ? colours[at] : 0) << "entry " << i;
      }
      ASSERT_EQ(palette_[i].peFlags, 0);
    }
  }
}

TEST_F(PaletteLoaderTest, FlagsAreNotWritten) {
  testsupport::Picture picture = testsupport::MakePicture(2, 2, 8, false);
  std::string path = WriteFile(testsupport::EncodeGif(picture));
  // The other tests start with flags of 0, where an untouched flag and one written as 0 look
  // alike; a nonzero value tells them apart.
  for (PALETTEENTRY& e : palette_) e.peFlags = 0x42;
  EXPECT_EQ(0, LoadGifPalette(path.c_str(), palette_, kOffset));
  for (const PALETTEENTRY& e : palette_) EXPECT_EQ(e.peFlags, 0x42);
}

}  // namespace
