// Writes valid show files (block at offset 0) for the fuzz target to start from.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/gif_stream.h"
#include "tools/show_writer.h"

namespace {

// Wraps the GIF in a show block and writes it as the whole file, replacing one of the same number;
// the directory must exist, since fopen makes none.
bool WriteSeed(const std::string& dir, int number, const showwriter::Bytes& gif, int width, int height) {
  showwriter::ShowSettings settings;
  settings.image.width = width;
  settings.image.height = height;
  showwriter::Bytes block = showwriter::BuildBlock(settings, gif, 0);
  std::string path = dir + "/seed_" + std::to_string(number) + ".scr";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(block.data(), 1, block.size(), file) == block.size();
  // The close comes first so that it runs even after a short write, and a failure to flush counts
  // too.
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Case {
    int width, height, bits;
    bool noise, interlaced, extension;
  };
  const Case cases[] = {
      {1, 1, 1, false, false, false},  {7, 5, 2, true, true, false},      {16, 9, 4, true, false, true},
      {33, 17, 8, true, false, false}, {40, 30, 8, false, true, true},    {64, 64, 8, true, true, false},
      {100, 3, 3, true, false, false}, {123, 45, 5, false, false, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    // The number goes up only in the write below, so the last argument runs from 11 to 18.
    testsupport::Picture picture = testsupport::MakePicture(c.width, c.height, c.bits, c.noise, 11u + number);
    showwriter::Bytes gif = testsupport::EncodeGif(picture, {c.interlaced, c.extension});
    if (gif.empty() || !WriteSeed(dir, number++, gif, c.width, c.height)) return 1;
  }
  // Code streams that encoders rarely write: minimum code size 9, and sub-blocks of one byte.
  testsupport::HandGif hand;
  hand.width = 20;
  hand.height = 10;
  // The lowest and highest code sizes DecodeGifImage accepts; numbering goes on, giving seed_8 and
  // seed_9.
  for (int minCodeSize : {9, 2}) {
    std::vector<uint8_t> pixels;
    // Size 9 gives values below 256, so the cast loses nothing (i = 37: 259 becomes 3); size 2
    // alternates 0 and 1.
    for (int i = 0; i < hand.width * hand.height; i++) pixels.push_back((uint8_t)((i * 7) % (1 << (minCodeSize - 1))));
    hand.minCodeSize = minCodeSize;
    hand.data = testsupport::LiteralCodes(minCodeSize, pixels);
    // With one-byte sub-blocks, a 3-bit code can straddle two of them.
    hand.subBlockSize = minCodeSize == 2 ? 1 : 255;
    if (!WriteSeed(dir, number++, testsupport::BuildGif(hand), hand.width, hand.height)) return 1;
  }
  return 0;
}
