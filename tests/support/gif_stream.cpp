// Hand-made GIF code streams for tests.
#include "tests/support/gif_stream.h"

namespace testsupport {

CodeWriter::CodeWriter(int minCodeSize)
    : minCodeSize_(minCodeSize), width_(minCodeSize + 1), nextEntry_(clearCode() + 2), addsEntry_(true) {}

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
  Bits(clearCode(), width_);
  width_ = minCodeSize_ + 1;
  nextEntry_ = clearCode() + 2;
  addsEntry_ = false;
}

void CodeWriter::Code(int code) {
  Bits(code, width_);
  if (addsEntry_) {
    if (nextEntry_ < 4096) nextEntry_++;
  } else {
    addsEntry_ = true;
  }
  if (nextEntry_ >= (1 << width_) && width_ < 12) width_++;
}

void CodeWriter::End() {
  Bits(endCode(), width_);
  if (bitCount_ > 0) Bits(0, 8 - bitCount_);
}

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

size_t MinCodeSizeOffset(const HandGif& gif) {
  return 6 + 7 + 3 * ((size_t)1 << gif.tableBits) + gif.beforeImage.size() + 10;
}

std::vector<uint8_t> BuildGif(const HandGif& gif) {
  std::vector<uint8_t> out(gif.signature.begin(), gif.signature.end());
  PutWord(out, gif.width);
  PutWord(out, gif.height);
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
  for (size_t at = 0; at < gif.data.size(); at += (size_t)gif.subBlockSize) {
    size_t n = gif.data.size() - at < (size_t)gif.subBlockSize ? gif.data.size() - at : (size_t)gif.subBlockSize;
    out.push_back((uint8_t)n);
    out.insert(out.end(), gif.data.begin() + at, gif.data.begin() + at + n);
  }
  if (gif.terminated) {
    out.push_back(0x00);
    out.push_back(0x3B);
  }
  return out;
}

}  // namespace testsupport
