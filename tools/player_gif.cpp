// The GIF the player decodes, written without a library: one 256-colour table, one image, LZW.
#include "tools/player_gif.h"

#include <cstdint>
#include <vector>

namespace showtool {
namespace {

using showwriter::Bytes;

constexpr int kClear = 256, kEnd = 257, kMaxCodes = 4096;

void PutWord(Bytes& out, int value) {
  out.push_back((uint8_t)value);
  out.push_back((uint8_t)(value >> 8));
}

// Codes packed from the lowest bit up, handed out in sub-blocks of at most 255 bytes.
struct CodeWriter {
  Bytes& out;
  uint8_t block[255];
  int filled = 0;
  uint32_t bits = 0;
  int count = 0;

  void Byte(uint8_t b) {
    block[filled++] = b;
    if (filled == 255) Flush();
  }
  void Flush() {
    if (!filled) return;
    out.push_back((uint8_t)filled);
    out.insert(out.end(), block, block + filled);
    filled = 0;
  }
  void Put(int code, int width) {
    bits |= (uint32_t)code << count;
    count += width;
    for (; count >= 8; count -= 8, bits >>= 8) Byte((uint8_t)bits);
  }
  void Finish() {
    if (count > 0) Byte((uint8_t)bits);
    count = 0, bits = 0;
    Flush();
    out.push_back(0);
  }
};

}  // namespace

Bytes EncodePlayerGif(const IndexedPicture& picture) {
  const int w = picture.width, h = picture.height;
  if (w < 1 || h < 1 || w > 65535 || h > 65535 || picture.pixels.size() != (size_t)w * h) return {};
  Bytes out = {'G', 'I', 'F', '8', '7', 'a'};
  PutWord(out, w);
  PutWord(out, h);
  out.push_back(0xF7);  // a global table of 256 entries, 8 bits a primary
  out.push_back(0);     // background index
  out.push_back(0);     // no aspect ratio
  out.insert(out.end(), picture.palette, picture.palette + 768);
  out.push_back(0x2C);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, w);
  PutWord(out, h);
  out.push_back(0);  // no local table, rows in sequence
  out.push_back(8);  // LZW minimum code size

  // The string table: child[code * 256 + pixel] is the code of that string followed by the pixel (0: none).
  // A reset clears only the entries set since the last (at most 4096 of its million).
  std::vector<uint16_t> child((size_t)kMaxCodes * 256, 0);
  std::vector<uint32_t> set;
  set.reserve(kMaxCodes);
  CodeWriter writer{out, {}};
  int width = 9, next = kEnd + 1;
  writer.Put(kClear, width);
  int current = picture.pixels[0];
  for (size_t i = 1; i < picture.pixels.size(); i++) {
    const uint8_t pixel = picture.pixels[i];
    const size_t at = (size_t)current * 256 + pixel;
    if (child[at]) {
      current = child[at];
      continue;
    }
    writer.Put(current, width);
    // The decoder defines each code one step later than here and widens as its table reaches a power of two.
    if (next >= (1 << width) && width < 12) width++;
    if (next >= kMaxCodes - 1) {
      writer.Put(kClear, width);
      for (uint32_t at : set) child[at] = 0;
      set.clear();
      width = 9, next = kEnd + 1;
    } else {
      child[at] = (uint16_t)next++;
      set.push_back((uint32_t)at);
    }
    current = pixel;
  }
  writer.Put(current, width);
  if (next >= (1 << width) && width < 12) width++;
  writer.Put(kEnd, width);
  writer.Finish();
  out.push_back(0x3B);
  return out;
}

}  // namespace showtool
