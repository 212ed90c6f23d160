// The show tool's BMP reader: run-length pictures made by hand, and damaged files that stay inside.
#include <gtest/gtest.h>

#include <random>

#include "tools/bmp_reader.h"

namespace {

using showtool::Bytes;

void Put(Bytes& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(value >> (8 * i));
}

// A BMP with a 40-byte header, a palette of four entries (black, red, green, blue) and the data given.
Bytes PaletteBmp(int width, int height, int bits, int compression, const Bytes& data) {
  Bytes b(14 + 40 + 16, 0);
  b[0] = 'B', b[1] = 'M';
  Put(b, 10, (uint32_t)b.size());
  Put(b, 14, 40);
  Put(b, 18, (uint32_t)width);
  Put(b, 22, (uint32_t)height);
  b[26] = 1, b[28] = (uint8_t)bits;
  Put(b, 30, (uint32_t)compression);
  Put(b, 46, 4);
  const uint8_t palette[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // blue, green, red, 0
  std::copy(palette, palette + 16, b.begin() + 54);
  b.insert(b.end(), data.begin(), data.end());
  Put(b, 2, (uint32_t)b.size());
  return b;
}

// Each pixel as a letter: K black, R, G, B, and . for one the data left clear; rows from the top.
std::string Letters(const showtool::RgbaPicture& p) {
  std::string out;
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++) {
      const uint8_t* c = &p.rgba[((size_t)y * p.width + x) * 4];
      out += c[3] == 0 ? '.' : c[0] ? 'R' : c[1] ? 'G' : c[2] ? 'B' : 'K';
    }
    out += '/';
  }
  return out;
}

TEST(BmpReader, RunLengthPicturesDecodeRunsLiteralsAndSkips) {
  const struct {
    const char* name;
    int height, bits, compression;
    Bytes data;
    const char* seen;
  } cases[] = {
      // Bottom row: a run of 2 red, then a skip of 1 right and 1 up; there a run of 1 blue, end of
      // line; top row: a literal of 3 (green, blue, black) padded to 16 bits, end of picture.
      {"RLE8", 3, 8, 1, {2, 1, 0, 2, 1, 1, 1, 3, 0, 0, 0, 3, 2, 3, 0, 0, 0, 1}, "GBK../...B./RR.../"},
      // Four bits: a literal of 3 (red, green, blue), a run of 2 alternating red and green; the top
      // row left clear.
      {"RLE4", 2, 4, 2, {0, 3, 0x12, 0x30, 2, 0x12, 0, 0, 0, 1}, "...../RGBRG/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showtool::RgbaPicture picture;
    std::string error;
    ASSERT_TRUE(showtool::ReadBmp(PaletteBmp(5, c.height, c.bits, c.compression, c.data), picture, error)) << error;
    EXPECT_EQ(Letters(picture), c.seen);
  }
}

TEST(BmpReader, DamagedFilesAreRefusedOrReadWithinTheirBytes) {
  // Every header size and depth, with its bytes cut and changed at random: each read either is
  // refused or gives exactly width x height pixels (the sanitizer build sees every access).
  std::mt19937 random(7);
  const int headers[] = {12, 40, 56, 64, 124}, depths[] = {1, 4, 8, 16, 24, 32};
  for (int i = 0; i < 3000; i++) {
    const int header = headers[random() % 5], bits = depths[random() % 6];
    Bytes b(14 + header + 64 + random() % 400, 0);
    b[0] = 'B', b[1] = 'M';
    Put(b, 10, 14 + header + (uint32_t)(random() % 80));
    Put(b, 14, (uint32_t)header);
    if (header == 12) {
      b[18] = (uint8_t)(1 + random() % 30), b[20] = (uint8_t)(1 + random() % 30), b[22] = 1, b[24] = (uint8_t)bits;
    } else {
      Put(b, 18, 1 + random() % 30);
      Put(b, 22, (uint32_t)((int)(random() % 61) - 30));
      b[26] = 1, b[28] = (uint8_t)bits;
      Put(b, 30, random() % 7);
    }
    for (size_t k = 14 + std::min(header, 40); k < b.size(); k++) b[k] = (uint8_t)random();
    b.resize(26 + random() % (b.size() - 25));
    showtool::RgbaPicture picture;
    std::string error;
    if (showtool::ReadBmp(b, picture, error))
      ASSERT_EQ(picture.rgba.size(), (size_t)picture.width * picture.height * 4) << i;
    else
      ASSERT_FALSE(error.empty()) << i;
  }
}

}  // namespace
