// Colours of a show's picture: scaling to size, reduction to a palette with reserved entries, and
// the contrast of text against its background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture_input.h"

namespace showtool {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// "#rrggbb" (the # may be left out when the six digits stand alone); false for anything else.
bool ParseHexColour(const std::string& text, Rgb& out);
std::string HexColour(const Rgb& colour);
Rgb PaletteColour(const uint8_t* palette, int index);

// The contrast ratio of two colours as WCAG 2 defines it: 1 (the same) to 21 (black on white).
double ContrastRatio(const Rgb& a, const Rgb& b);
constexpr double kReadableContrast = 4.5;
// Large text (the banner is 50 pixels high by default) reads at 3:1.
constexpr double kLargeTextContrast = 3.0;
std::string RatioText(double ratio);  // "4.5:1"

// The largest size within maxWidth x maxHeight with the picture's aspect, at least 1 x 1.
void FitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Scales the picture to width x height with a Catmull-Rom filter in linear light, weighting
// colours by their opacity, so that edges keep neither dark nor light fringes; into another picture,
// so that a large decoded picture is never copied whole.
bool ResizePicture(const RgbaPicture& from, int width, int height, RgbaPicture& to, std::string& error);

struct QuantiseRequest {
  std::vector<Rgb> fixed;   // colours the palette must hold exactly
  int maxColours = 256;     // entries for the picture's opaque colours, the fixed ones included
  bool seeThrough = false;  // pixels under half opaque become one see-through entry
  bool haveMatte = false;   // partly opaque pixels are blended over matte; without it, taken as opaque
  Rgb matte;
  float dither = 1.0f;  // 0: none; 1: full Floyd-Steinberg
};

struct QuantisedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height indices into palette
  std::vector<Rgb> palette;     // the opaque colours; the see-through entry, if any, last
  int seeThroughIndex = -1;
};

// Reduces the picture to a palette with libimagequant.
bool QuantisePicture(const RgbaPicture& picture, const QuantiseRequest& request, QuantisedPicture& out,
                     std::string& error);

}  // namespace showtool
