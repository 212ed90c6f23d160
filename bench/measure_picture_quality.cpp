// How close a reduced picture is to its original: mean CIE76 colour difference (ΔE, in CIELAB) and
// PSNR over RGB. measure-picture-quality ORIGINAL REDUCED, where REDUCED is a picture or a show
// (its GIF is taken from the show block). Prints "mean-delta-e PSNR-dB".
#include <cmath>
#include <cstdio>

#include "tools/picture_input.h"
#include "tools/tool_args.h"

namespace {

// Undoes the sRGB curve, turns linear RGB into XYZ divided by the white point, then into L, a and
// b. White (255, 255, 255) gives c = 1 throughout and y = 1, so L = 116 - 16 = 100 with a and b
// close to 0.
void Lab(const uint8_t* rgb, double lab[3]) {
  double c[3];
  for (int i = 0; i < 3; i++) {
    const double v = rgb[i] / 255.0;
    c[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
  const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
  // The straight line takes over for dark values, where the cube root grows too steep; both give
  // 24/116 at t = 216/24389, so there is no jump. Black gives 16/116, hence L = 0.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  lab[0] = 116 * f(y) - 16;
  lab[1] = 500 * (f(x) - f(y));
  lab[2] = 200 * (f(y) - f(z));
}

bool Load(const std::string& path, showtool::RgbaPicture& picture) {
  std::string error;
  showtool::Bytes bytes;
  if (!showtool::ReadBoundedFile(path, bytes, error)) {
    fprintf(stderr, "%s %s\n", path.c_str(), error.c_str());
    return false;
  }
  // Bytes in no known picture format are searched for a show block, so a show needs no option to
  // mark it.
  if (showtool::SniffFormat(bytes) == showtool::PictureFormat::Unknown) {
    const showtool::BlockSearch search = showtool::FindShowBlock(bytes);
    showwriter::BlockFields block;
    if (!search.found || !showwriter::ReadBlock(bytes, search.offset, block)) {
      fprintf(stderr, "%s is neither a picture nor a show\n", path.c_str());
      return false;
    }
    const auto& r = block.records[0];
    // The range is copied into a temporary before bytes is replaced, as the iterators point into
    // the old buffer.
    bytes = showtool::Bytes(bytes.begin() + r.dataOffset, bytes.begin() + r.dataOffset + r.dataLength);
  }
  if (!showtool::DecodePicture(bytes, 0, 1 << 20, 1 << 20, picture, error)) {
    fprintf(stderr, "%s %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: measure-picture-quality ORIGINAL REDUCED\n");
    return 1;
  }
  showtool::RgbaPicture original, reduced;
  if (!Load(argv[1], original) || !Load(argv[2], reduced)) return 1;
  // One index walks both pictures below, so their sizes must match.
  if (original.width != reduced.width || original.height != reduced.height) {
    fprintf(stderr, "the pictures differ in size\n");
    return 1;
  }
  double deltaE = 0, squares = 0;
  const size_t pixels = (size_t)original.width * original.height;
  for (size_t i = 0; i < pixels; i++) {
    double a[3], b[3];
    Lab(&original.rgba[4 * i], a);
    Lab(&reduced.rgba[4 * i], b);
    deltaE += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    // Alpha, the fourth byte, counts in neither measure.
    for (int c = 0; c < 3; c++) {
      const double d = (double)original.rgba[4 * i + c] - reduced.rgba[4 * i + c];
      squares += d * d;
    }
  }
  const double mse = squares / (3.0 * pixels);
  // Equal pictures have mse 0, which would divide by zero, so 99.0 is printed. Every channel off
  // by 1 gives mse 1 and 48.13 dB.
  printf("%.3f %.2f\n", deltaE / pixels, mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
  return 0;
}
