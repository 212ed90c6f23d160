// Hand-made GIF data for tests: LZW codes written one by one at the widths a decoder reads them,
// in sub-blocks of a chosen size, inside a GIF of our own layout. For what encoders rarely write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Packs codes from the least significant bit of each byte upwards. The width follows the table a
// decoder builds: every code but the first of the data and the first after a clear code adds an entry,
// and the width grows
// when the next entry reaches 2^width, up to 12 bits.
class CodeWriter {
 public:
  explicit CodeWriter(int minCodeSize);
  void Clear();                          // the clear code, then the table starts again
  void Code(int code);                   // any code at the width in use (literals, table entries, corrupt values)
  void End();                            // the end code
  void Bits(uint32_t value, int width);  // raw bits, leaving the table model as it is
  int width() const { return width_; }
  int clearCode() const { return 1 << minCodeSize_; }
  int endCode() const { return clearCode() + 1; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  int minCodeSize_, width_, nextEntry_;
  bool addsEntry_;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::vector<uint8_t> bytes_;
};

// Every pixel as a literal code: clear code, literals, end code.
std::vector<uint8_t> LiteralCodes(int minCodeSize, const std::vector<uint8_t>& pixels);

struct HandGif {
  std::string signature = "GIF89a";
  int width = 1, height = 1;         // both in the logical screen and the image descriptor
  int tableBits = 8;                 // global colour table of 2^tableBits entries
  std::vector<uint8_t> palette;      // 3 * 2^tableBits bytes; a grey ramp when empty
  std::vector<uint8_t> beforeImage;  // bytes between the colour table and the image separator
  uint8_t imagePacked = 0x00;        // the image descriptor's packed byte
  int minCodeSize = 8;               // written as is, whatever its value
  std::vector<uint8_t> data;         // the packed codes
  int subBlockSize = 255;
  bool terminated = true;  // the block terminator and the trailer follow the data
};

std::vector<uint8_t> BuildGif(const HandGif& gif);

// The offset of the byte that holds the LZW minimum code size.
size_t MinCodeSizeOffset(const HandGif& gif);

// The same GIF with the clear code that begins its image data taken out, a form some encoders write:
// the image's codes re-packed without it, everything else kept. Empty when the GIF cannot be parsed
// or its data does not begin with a clear code.
std::vector<uint8_t> DropLeadingClearCode(const std::vector<uint8_t>& gif);

}  // namespace testsupport
