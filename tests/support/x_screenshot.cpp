// Reads xwd dumps of a TrueColor screen.
#include "tests/support/x_screenshot.h"

#include <fstream>

#include "tests/support/poll.h"

namespace testsupport {

// Turns the output of xwd into 0xRRGGBB pixels. TakeScreenshot runs the program and hands its
// bytes to ReadXwd, which checks the header and the sizes before it reads a pixel;
// WaitForScreenshot repeats this until the caller's condition holds. The first two report failure
// as false with a text in error, and out then holds no new picture. Share gives the fraction of
// pixels with exactly one colour, and 0 for an empty shot.
double Screenshot::Share(uint32_t colour) const {
  size_t n = 0;
  for (uint32_t p : pixels) n += p == colour;
  return pixels.empty() ? 0 : (double)n / (double)pixels.size();
}

bool ReadXwd(const std::string& bytes, Screenshot& out, std::string& error) {
  // Reads a header word, most significant byte first: index 4 is bytes 16 to 19. It checks no
  // bounds itself, so it may be called only after the length test below; the highest index used,
  // 19, ends at byte 80 of the 100 required.
  auto field = [&](int index) -> uint32_t {
    const unsigned char* p = (const unsigned char*)bytes.data() + 4 * index;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
  };
  if (bytes.size() < 100) {
    error = "the xwd dump is too short (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5), byteOrder = field(7),
           bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13), redMask = field(14),
           greenMask = field(15), blueMask = field(16), colours = field(19);
  // ZPixmap of a TrueColor (4) or DirectColor (5) visual: pixels carry their colour in the masks.
  if (format != 2 || (visualClass != 4 && visualClass != 5) || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
      width == 0 || height == 0 || width > 8192 || height > 8192) {
    error = "the xwd dump is not of a 24/32-bit TrueColor screen (format " + std::to_string(format) + ", class " +
            std::to_string(visualClass) + ", " + std::to_string(bitsPerPixel) + " bits)";
    return false;
  }
  // The pixels come after the header and a colour table of 12 bytes an entry: a header of 107
  // bytes and 256 colours put them at 107 + 3072 = 3179.
  uint64_t start = (uint64_t)headerSize + 12ull * colours;
  // The width is at most 8192 here, so the first product stays small. The second is done in 64
  // bits because bytesPerLine comes unchecked from the dump: 0x80000000 * 2 would be 0 in 32 bits
  // and pass.
  if (bytesPerLine < width * (bitsPerPixel / 8) || start + (uint64_t)bytesPerLine * height > bytes.size()) {
    error = "the xwd dump is cut short";
    return false;
  }
  // Counts the zero bits below a mask: 0xFF0000 gives 16. The test for zero ends the loop for an
  // empty mask.
  auto shiftOf = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
  };
  int redShift = shiftOf(redMask), greenShift = shiftOf(greenMask), blueShift = shiftOf(blueMask);
  int bytesPerPixel = (int)bitsPerPixel / 8;
  out.width = (int)width;
  out.height = (int)height;
  out.pixels.assign((size_t)width * height, 0);
  for (uint32_t y = 0; y < height; y++) {
    // Rows are bytesPerLine apart, not width times pixel size, since they may be padded: three
    // 24-bit pixels take 9 bytes but may fill 12.
    const unsigned char* row = (const unsigned char*)bytes.data() + start + (uint64_t)y * bytesPerLine;
    for (uint32_t x = 0; x < width; x++) {
      const unsigned char* p = row + x * bytesPerPixel;
      uint32_t v = 0;
      for (int i = 0; i < bytesPerPixel; i++) {
        // Puts the most significant byte first whatever the dump's order: with order 0, the bytes
        // 33 66 99 00 become 0x00996633.
        int at = byteOrder == 0 ? bytesPerPixel - 1 - i : i;  // 0: least significant byte first
        v = v << 8 | p[at];
      }
      uint32_t r = (v & redMask) >> redShift, g = (v & greenMask) >> greenShift, b = (v & blueMask) >> blueShift;
      out.pixels[(size_t)y * width + x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

bool TakeScreenshot(XServer& x, Screenshot& out, std::string& error, const std::string& keepPath) {
  ProcessResult r = RunProcess({"/usr/bin/xwd", "-root", "-silent", "-display", x.display()}, {}, 10);
  if (!r.exited || r.exitCode != 0) {
    error = "xwd failed on " + x.display() + (x.Alive() ? "" : " (the X server has ended)") + ": " + r.err;
    return false;
  }
  // Cleared first so that no path from an earlier shot remains. It is set only when the file was
  // written, and a failed write does not fail the screenshot.
  out.path.clear();
  if (!keepPath.empty()) {
    std::ofstream file(keepPath, std::ios::binary | std::ios::trunc);
    file << r.out;
    if (file) out.path = keepPath;
  }
  return ReadXwd(r.out, out, error);
}

bool WaitForScreenshot(XServer& x, double seconds, Screenshot& out, const std::function<bool(const Screenshot&)>& done,
                       const std::string& keepPath) {
  bool seen = false;
  PollUntil(seconds, [&] {
    std::string error;
    // The condition is asked only about a shot that was read. After a timeout, out still holds the
    // last one taken, which helps in a failure message.
    seen = TakeScreenshot(x, out, error, keepPath) && done(out);
    return seen || !x.Alive();
  });
  return seen;
}

}  // namespace testsupport
