// BMP pictures read by the tool itself: every header from the 12-byte core to version 5, palettes,
// bit-field masks of any layout, RLE8 and RLE4, rows from the bottom or the top.
#include "tools/bmp_reader.h"

#include <cstring>

namespace showtool {
namespace {

// Puts the lowest byte first: 28 00 00 00 in hexadecimal gives 40. There is no bounds check here,
// so the caller must have made sure that at + bytes stays inside b; bytes is at most 4.
uint32_t Le(const Bytes& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value |= (uint32_t)b[at + i] << (8 * i);
  return value;
}

// One channel of a bit-field pixel: where its bits stand and how many there are.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t most = 0;  // the largest value of the channel
  explicit Channel(uint32_t m = 0) : mask(m) {
    // A zero mask has no set bit for the loop below to stop at; most stays 0 and Of answers with
    // its fallback instead of dividing by it.
    if (!mask) return;
    while (!(mask >> shift & 1)) shift++;
    most = mask >> shift;
  }
  // Scales the channel to 0..255: with mask 0x03E0, shift is 5 and most is 31, so a stored 16
  // becomes 16 * 255 / 31 = 131 and 31 becomes 255. ReadBmp passes 0 as absent for colours and 255
  // for alpha, so a picture without an alpha mask comes out opaque.
  uint8_t Of(uint32_t pixel, uint8_t absent) const {
    return mask ? (uint8_t)(((pixel & mask) >> shift) * 255 / most) : absent;
  }
};

// Names only the kinds to refuse. nullptr does not mean that the number is supported: ReadBmp
// checks it against the bit depth afterwards. Numbers 3 and 4 mean something else after an OS/2
// header, hence os2.
const char* Compression(uint32_t compression, bool os2) {
  switch (compression) {
    case 3:
      return os2 ? "Huffman 1D" : nullptr;
    case 4:
      return os2 ? "RLE24" : "JPEG";
    case 5:
      return "PNG";
    case 11:
    case 12:
    case 13:
      return "CMYK";
    default:
      return nullptr;
  }
}

// Takes row in file order and flips it unless topDown: with height 10, row 0 of a bottom-up file
// lands on y = 9. Pixels outside the picture are dropped, which DecodeRle relies on when a run or
// a skip passes the right edge.
void Put(RgbaPicture& out, int x, int row, bool topDown, const uint8_t rgba[4]) {
  if (x < 0 || x >= out.width || row < 0 || row >= out.height) return;
  const int y = topDown ? row : out.height - 1 - row;
  memcpy(&out.rgba[((size_t)y * out.width + x) * 4], rgba, 4);
}

// RLE8 and RLE4: runs and literal stretches of palette indices; pixels the data skips stay clear.
void DecodeRle(const Bytes& b, size_t at, int bits, const std::vector<uint8_t>& palette, bool topDown,
               RgbaPicture& out) {
  int x = 0, row = 0;
  // Paints one pixel and steps x. An index past the palette's end is painted opaque black.
  auto index = [&](int i) {
    uint8_t c[4] = {0, 0, 0, 255};
    if ((size_t)i * 4 + 3 <= palette.size())
      c[0] = palette[4 * i], c[1] = palette[4 * i + 1], c[2] = palette[4 * i + 2];
    Put(out, x++, row, topDown, c);
  };
  // Data that ends early is no error: the pixels painted so far stay and the rest keep the clear
  // fill from ReadBmp.
  while (at + 1 < b.size() && row < out.height) {
    const int count = b[at], value = b[at + 1];
    at += 2;
    if (count > 0) {
      // In RLE4 a run alternates the two halves of the byte, high half first: count 5 with value
      // 0x12 paints 1, 2, 1, 2, 1.
      for (int i = 0; i < count; i++) index(bits == 8 ? value : (i % 2 ? value & 15 : value >> 4));
    } else if (value == 0) {
      x = 0, row++;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (at + 1 >= b.size()) return;
      // A skip moves the cursor right and on by whole rows in file order, so upwards in a
      // bottom-up picture.
      x += b[at], row += b[at + 1];
      at += 2;
    } else {
      // Here value is a count of 3 to 255 indices. Five RLE4 indices take 3 bytes, and the step
      // below moves on by 4.
      const size_t bytes = bits == 8 ? (size_t)value : ((size_t)value + 1) / 2;
      if (at + bytes > b.size()) return;
      for (int i = 0; i < value; i++) index(bits == 8 ? b[at + i] : (i % 2 ? b[at + i / 2] & 15 : b[at + i / 2] >> 4));
      at += (bytes + 1) & ~(size_t)1;  // literal stretches end on a 16-bit boundary
    }
  }
}

}  // namespace

// Checks the header, size and format before it allocates any pixels, then decodes to RGBA with the
// top row first. Each error text begins with a verb and has no subject.
bool ReadBmp(const Bytes& b, RgbaPicture& out, std::string& error) {
  out = RgbaPicture();
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') {
    error = "cannot be read as a BMP picture: the file ends inside its header";
    return false;
  }
  const uint32_t headerSize = Le(b, 14, 4);
  const bool core = headerSize == 12, os2 = headerSize == 16 || headerSize == 64;
  if (!core && !os2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    error =
        "cannot be read as a BMP picture: its header of " + std::to_string(headerSize) + " bytes is of no known kind";
    return false;
  }
  // From here every field within the declared header can be read; fields that shorter headers lack
  // are guarded by headerSize, such as compression, which ends at byte 34 and so needs 20 header
  // bytes.
  if (b.size() < 14 + (size_t)headerSize) {
    error = "cannot be read as a BMP picture: the file ends inside its header";
    return false;
  }
  // Core sizes are unsigned 16-bit values, the others signed 32-bit ones. Held in 64 bits, even
  // the lowest negative height can be negated below.
  const int64_t width = core ? (int64_t)Le(b, 18, 2) : (int64_t)(int32_t)Le(b, 18, 4);
  int64_t height = core ? (int64_t)Le(b, 20, 2) : (int64_t)(int32_t)Le(b, 22, 4);
  const int bits = (int)Le(b, core ? 24 : 28, 2);
  const uint32_t compression = core || headerSize < 20 ? 0 : Le(b, 30, 4);
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // The tests for less than 1 come first, so the product is taken of positive numbers only; the
  // limit also bounds the allocation below.
  if (width < 1 || height < 1 || (uint64_t)width * (uint64_t)height > kMaxDecodedPixels) {
    error = "declares a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels" +
            (width >= 1 && height >= 1
                 ? ", more than the " + std::to_string(kMaxDecodedPixels / 1000000) + " million this tool decodes"
                 : "");
    return false;
  }
  if (const char* kind = Compression(compression, os2)) {
    error = std::string("is a ") + kind + "-compressed BMP picture, which this tool does not decode";
    return false;
  }
  const bool masked = compression == 3 || compression == 6;
  const bool rle = compression == 1 || compression == 2;
  if (compression > 6 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (masked && bits != 16 && bits != 32) ||
      (!rle && !masked && bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    error = "is a BMP picture of " + std::to_string(bits) + " bits a pixel with compression " +
            std::to_string(compression) + ", which this tool does not decode";
    return false;
  }

  // Bit fields: in the header from version 2 on, else just after it. 16 bits without them are 5-5-5.
  Channel red(0x7C00), green(0x03E0), blue(0x001F), alpha;
  size_t tables = 14 + headerSize;
  if (masked) {
    const size_t at = headerSize >= 52 ? 54 : tables;
    // The fourth mask is alpha; a 52-byte header has only three unless compression 6 is set.
    const size_t count = compression == 6 || headerSize >= 56 ? 4 : 3;
    if (at + 4 * count > b.size()) {
      error = "cannot be read as a BMP picture: the file ends inside its bit fields";
      return false;
    }
    red = Channel(Le(b, at, 4)), green = Channel(Le(b, at + 4, 4)), blue = Channel(Le(b, at + 8, 4));
    alpha = Channel(count == 4 ? Le(b, at + 12, 4) : 0);
    if (headerSize < 52) tables += 4 * count;
  } else if (bits == 32) {
    red = Channel(0xFF0000), green = Channel(0xFF00), blue = Channel(0xFF);  // the fourth byte is unused
  }

  // The palette: 3 bytes an entry after a core header, 4 after the others.
  std::vector<uint8_t> palette;
  if (bits <= 8) {
    const uint32_t used = core || headerSize < 36 ? 0 : Le(b, 46, 4);
    // A count of 0, or one not below the full size, means the full table: 256 entries at 8 bits.
    const size_t entries = used && used < (1u << bits) ? used : (size_t)1 << bits;
    const size_t entrySize = core ? 3 : 4;
    // A palette cut off by the end of the file is just shorter; pixels that point past it turn
    // black.
    for (size_t i = 0; i < entries && tables + entrySize * (i + 1) <= b.size(); i++) {
      const size_t at = tables + entrySize * i;
      palette.insert(palette.end(), {b[at + 2], b[at + 1], b[at], 255});
    }
  }

  const uint32_t dataAt = Le(b, 10, 4);
  if (dataAt >= b.size()) {
    error = "cannot be read as a BMP picture: its pixels begin past the end of the file";
    return false;
  }
  out.width = (int)width;
  out.height = (int)height;
  // All zero means clear, which is what the pixels skipped by RLE data remain.
  out.rgba.assign((size_t)width * height * 4, 0);
  if (rle) {
    DecodeRle(b, dataAt, bits, palette, topDown, out);
  } else {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take (120 + 31) / 32 * 4 =
    // 16.
    const size_t stride = ((size_t)width * bits + 31) / 32 * 4;
    if (dataAt + stride * (size_t)height > b.size()) {
      error = "cannot be read as a BMP picture: the file ends inside its pixels";
      out.rgba.clear();
      return false;
    }
    for (int row = 0; row < out.height; row++) {
      const size_t line = dataAt + stride * row;
      for (int x = 0; x < out.width; x++) {
        uint8_t c[4] = {0, 0, 0, 255};
        if (bits <= 8) {
          const size_t bit = (size_t)x * bits;
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so
          // byte 1 is shifted by 8 - 4 - 4 = 0 and gives its low half.
          const int i = b[line + bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1);
          if ((size_t)i * 4 + 3 < palette.size()) memcpy(c, &palette[4 * i], 3);
        } else if (bits == 24) {
          const size_t at = line + 3 * (size_t)x;
          c[0] = b[at + 2], c[1] = b[at + 1], c[2] = b[at];
        } else {
          const uint32_t pixel = Le(b, line + (size_t)x * (bits / 8), bits / 8);
          c[0] = red.Of(pixel, 0), c[1] = green.Of(pixel, 0), c[2] = blue.Of(pixel, 0), c[3] = alpha.Of(pixel, 255);
        }
        Put(out, x, row, topDown, c);
      }
    }
  }
  out.sourceWidth = out.width;
  out.sourceHeight = out.height;
  bool anyAlpha = false;
  // hasAlpha follows the decoded pixels, not the header: an alpha mask with every pixel at 255
  // leaves it unset, while skipped RLE pixels set it.
  for (size_t i = 3; i < out.rgba.size(); i += 4) anyAlpha |= out.rgba[i] != 0, out.hasAlpha |= out.rgba[i] != 255;
  // An alpha mask whose every pixel is 0 is a writer's slip, not a clear picture: viewers show it opaque.
  if (alpha.mask && !anyAlpha) {
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    out.hasAlpha = false;
  }
  return true;
}

}  // namespace showtool
