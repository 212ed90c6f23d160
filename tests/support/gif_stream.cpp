// Hand-made GIF code streams for tests.
#include "tests/support/gif_stream.h"

namespace testsupport {

// The two codes above the literals are reserved for clear and end: a minimum size of 8 gives clear
// 256, end 257, first entry 258 and 9-bit codes. clearCode() reads minCodeSize_, which must
// therefore stay declared before nextEntry_.
CodeWriter::CodeWriter(int minCodeSize)
    : minCodeSize_(minCodeSize), width_(minCodeSize + 1), nextEntry_(clearCode() + 2), addsEntry_(false) {}

// Fewer than 8 bits stay pending between calls, so a 12-bit code needs at most 19 bits of the
// accumulator.
void CodeWriter::Bits(uint32_t value, int width) {
  bits_ |= (value & ((1u << width) - 1)) << bitCount_;
  bitCount_ += width;
  while (bitCount_ >= 8) {
    bytes_.push_back((uint8_t)bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
  }
}

void CodeWriter::Clear() {
  // The clear code goes out at the old width, since a decoder narrows only after reading it.
  Bits(clearCode(), width_);
  width_ = minCodeSize_ + 1;
  nextEntry_ = clearCode() + 2;
  addsEntry_ = false;
}

void CodeWriter::Code(int code) {
  Bits(code, width_);
  if (addsEntry_) {
    // A full table stays at 4096 entries and codes stay at 12 bits until a clear.
    if (nextEntry_ < 4096) nextEntry_++;
  } else {
    addsEntry_ = true;
  }
  // From a minimum size of 8, the 255th code brings nextEntry_ to 512, so the 256th is written
  // with 10 bits.
  if (nextEntry_ >= (1 << width_) && width_ < 12) width_++;
}

void CodeWriter::End() {
  Bits(endCode(), width_);
  // Zero bits fill the last byte; without them the pending bits would never reach bytes_.
  if (bitCount_ > 0) Bits(0, 8 - bitCount_);
}

// Pixels must lie below the clear code, or they would be read as control codes or table entries.
std::vector<uint8_t> LiteralCodes(int minCodeSize, const std::vector<uint8_t>& pixels) {
  CodeWriter writer(minCodeSize);
  writer.Clear();
  for (uint8_t p : pixels) writer.Code(p);
  writer.End();
  return writer.bytes();
}

static void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back((uint8_t)value);
  out.push_back((uint8_t)(value >> 8));
}

// Size must be 1 to 255 to fit the length byte: 600 bytes at 255 become blocks of 255, 255 and 90.
// The zero terminator is left to the caller.
static void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, size_t size) {
  for (size_t at = 0; at < data.size(); at += size) {
    size_t n = data.size() - at < size ? data.size() - at : size;
    out.push_back((uint8_t)n);
    out.insert(out.end(), data.begin() + (long)at, data.begin() + (long)(at + n));
  }
}

size_t MinCodeSizeOffset(const HandGif& gif) {
  // Signature, screen descriptor, colour table, extra bytes, then the separator with its 9-byte
  // descriptor: the defaults give 6 + 7 + 768 + 0 + 10 = 791. It must follow BuildGif's layout.
  return 6 + 7 + 3 * ((size_t)1 << gif.tableBits) + gif.beforeImage.size() + 10;
}

std::vector<uint8_t> BuildGif(const HandGif& gif) {
  std::vector<uint8_t> out(gif.signature.begin(), gif.signature.end());
  PutWord(out, gif.width);
  PutWord(out, gif.height);
  // The high bit announces the global table, and the low three bits hold its size exponent less
  // one, so 8 gives 0x87.
  out.push_back((uint8_t)(0x80 | (gif.tableBits - 1)));
  out.push_back(0);  // background colour
  out.push_back(0);  // aspect ratio
  size_t colours = (size_t)1 << gif.tableBits;
  if (gif.palette.empty()) {
    for (size_t i = 0; i < colours; i++)
      for (int c = 0; c < 3; c++) out.push_back((uint8_t)(i * 255 / (colours - 1)));
  } else {
    out.insert(out.end(), gif.palette.begin(), gif.palette.end());
  }
  out.insert(out.end(), gif.beforeImage.begin(), gif.beforeImage.end());
  out.push_back(0x2C);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, gif.width);
  PutWord(out, gif.height);
  out.push_back(gif.imagePacked);
  out.push_back((uint8_t)gif.minCodeSize);
  PutSubBlocks(out, gif.data, (size_t)gif.subBlockSize);
  if (gif.terminated) {
    out.push_back(0x00);
    out.push_back(0x3B);
  }
  return out;
}

namespace {

// Follows a GIF's blocks: the offset behind the sub-blocks that start at `at`, or 0 when they run past the end.
size_t SkipSubBlocks(const std::vector<uint8_t>& gif, size_t at, std::vector<uint8_t>* data) {
  while (at < gif.size() && gif[at] != 0) {
    size_t end = at + 1 + gif[at];
    if (end > gif.size()) return 0;
    if (data) data->insert(data->end(), gif.begin() + (long)at + 1, gif.begin() + (long)end);
    at = end;
  }
  return at < gif.size() ? at + 1 : 0;
}

}  // namespace

std::vector<uint8_t> DropLeadingClearCode(const std::vector<uint8_t>& gif) {
  if (gif.size() < 13) return {};
  size_t at = 13;
  // The low three bits give the table size: 7 means 256 colours, or 768 bytes.
  if (gif[10] & 0x80) at += 3 * ((size_t)2 << (gif[10] & 7));
  while (at < gif.size() && gif[at] == 0x21) {
    // Two bytes, the introducer and the label, precede an extension's sub-blocks.
    at = SkipSubBlocks(gif, at + 2, nullptr);
    if (at == 0) return {};
  }
  if (at + 11 > gif.size() || gif[at] != 0x2C) return {};
  if (gif[at + 9] & 0x80) at += 3 * ((size_t)2 << (gif[at + 9] & 7));
  const size_t minCodeSizeAt = at + 10;
  // A local colour table may have moved this offset past the end, so it needs its own check.
  if (minCodeSizeAt >= gif.size()) return {};
  const int minCodeSize = gif[minCodeSizeAt];
  if (minCodeSize < 2 || minCodeSize > 11) return {};
  std::vector<uint8_t> data;
  const size_t rest = SkipSubBlocks(gif, minCodeSizeAt + 1, &data);
  if (rest == 0) return {};

  // The codes are read at the widths of the original stream, which `original` follows, and written
  // again, all but the first, into `out`.
  CodeWriter original(minCodeSize), out(minCodeSize);
  uint32_t bits = 0;
  int bitCount = 0;
  size_t next = 0;
  bool first = true;
  for (;;) {
    while (bitCount < original.width() && next < data.size()) {
      bits |= (uint32_t)data[next++] << bitCount;
      bitCount += 8;
    }
    // The data ran out before an end code.
    if (bitCount < original.width()) return {};
    int code = (int)(bits & ((1u << original.width()) - 1));
    bits >>= original.width();
    bitCount -= original.width();
    if (first && code != original.clearCode()) return {};
    if (code == original.endCode()) break;
    if (code == original.clearCode()) {
      original.Clear();
      // The leading clear only resets `original`, to the state `out` was built in. From there both
      // see the same codes and keep equal widths; just the bit positions shift.
      if (!first) out.Clear();
    } else {
      original.Code(code);
      out.Code(code);
    }
    first = false;
  }
  out.End();

  std::vector<uint8_t> result(gif.begin(), gif.begin() + (long)minCodeSizeAt + 1);
  PutSubBlocks(result, out.bytes(), 255);
  result.push_back(0x00);
  // `rest` lies behind the old terminator, which is why a new one was pushed above.
  result.insert(result.end(), gif.begin() + (long)rest, gif.end());
  return result;
}

}  // namespace testsupport
