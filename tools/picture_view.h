// A decoded picture as a viewer shows it: turned upright by its EXIF orientation, and its colours
// brought into sRGB from its colour profile (ICC, or PNG's gamma and chromaticities) with lcms2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture_input.h"

namespace showtool {

// What a file says about how its pixels are to be shown.
struct PictureLooks {
  int orientation = 1;           // EXIF orientation, 1 (as stored) to 8
  std::vector<uint8_t> profile;  // an embedded ICC profile, or empty
  bool srgb = false;             // the file says its pixels are sRGB (PNG's sRGB chunk)
  double gamma = 0;              // PNG gAMA: the file gamma (0.45455 for sRGB-like), 0 when absent
  bool haveChromaticities = false;
  double white[2] = {}, red[2] = {}, green[2] = {}, blue[2] = {};  // PNG cHRM, x and y
};

// The orientation in EXIF data: a TIFF structure, with or without the "Exif\0\0" that JPEG puts
// before it. 1 when there is none or the data cannot be read.
int ExifOrientation(const uint8_t* data, size_t size);

// Turns and mirrors the picture as EXIF orientation 2 to 8 asks; the declared size turns with it.
void Orient(RgbaPicture& picture, int orientation);

// Converts the picture's colours into sRGB as its profile says; nothing happens when it has none,
// or is sRGB already. False with the reason (a phrase that follows the picture's name) when the
// profile cannot be used.
bool ToSrgb(RgbaPicture& picture, const PictureLooks& looks, std::string& error);

// CMYK pixels (4 bytes a pixel; inverted: 255 is no ink, as Adobe's JPEGs store them) into sRGB,
// through the embedded profile or, without one, by the plain formula.
bool CmykToSrgb(const std::vector<uint8_t>& cmyk, bool inverted, const std::vector<uint8_t>& profile,
                RgbaPicture& picture, std::string& error);

}  // namespace showtool
