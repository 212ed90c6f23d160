// Colours of a show's picture: scaling to size, reduction to a palette with reserved entries, and
// the contrast of text against its background.
#include "tools/picture_colours.h"

#include <libimagequant.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace showtool {

// Takes six hex digits with or without one leading #; the short form #f80 is refused. On false,
// out is left as it was.
bool ParseHexColour(const std::string& text, Rgb& out) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long value = strtoul(digits.c_str(), nullptr, 16);
  // The casts keep the low eight bits: for ff8000 the shifts give 0xFF, 0xFF80 cut to 0x80, and
  // 0x00.
  out = {(uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
  return true;
}

// Pads each channel to two digits, so the text has seven characters and ParseHexColour reads it
// back to the same colour.
std::string HexColour(const Rgb& c) {
  char text[16];
  snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Three bytes an entry, with no bounds check: the index must lie within the palette.
Rgb PaletteColour(const uint8_t* palette, int index) {
  return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

namespace {

// Undoes the sRGB curve, giving light from 0 to 1. Near black the curve is a straight line:
// channel 10 (0.039) takes that branch, channel 11 (0.043) the power.
double Linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so white gives 1 and black 0.
double Luminance(const Rgb& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

}  // namespace

// The order of the two colours does not matter. Black on white gives 1.05 / 0.05 = 21, equal
// colours give 1, and the 0.05 keeps black from dividing by zero.
double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// For display: 4.46 reads "4.5:1", so compare the number and not this text with a limit.
std::string RatioText(double ratio) {
  char text[16];
  snprintf(text, sizeof text, "%.1f:1", ratio);
  return text;
}

// The tighter side sets the scale: 400 x 300 into 100 x 100 takes 0.25 and gives 100 x 75. Smaller
// pictures are enlarged. Width and height must not be 0.
void FitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
  const double scale = std::min((double)maxWidth / width, (double)maxHeight / height);
  // The floor of 1 keeps a very thin picture alive: 1000 x 2 into 100 x 100 would round to a
  // height of 0.
  outWidth = std::max(1, std::min(maxWidth, (int)std::lround(width * scale)));
  outHeight = std::max(1, std::min(maxHeight, (int)std::lround(height * scale)));
}

// Four channels with alpha as channel 3 make the filter weight colours by alpha, so hidden colours
// do not bleed into the edges. The result is built in a buffer of its own: on failure the target
// is unchanged, and it may be the same object as the source.
bool ResizePicture(const RgbaPicture& from, int width, int height, RgbaPicture& to, std::string& error) {
  std::vector<uint8_t> scaled((size_t)width * height * 4);
  if (!stbir_resize_uint8_generic(from.rgba.data(), from.width, from.height, from.width * 4, scaled.data(), width,
                                  height, width * 4, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                  STBIR_COLORSPACE_SRGB, nullptr)) {
    error = "cannot be scaled: out of memory";
    return false;
  }
  to.hasAlpha = from.hasAlpha;
  to.frames = from.frames;
  to.sourceWidth = from.sourceWidth;
  to.sourceHeight = from.sourceHeight;
  to.rgba.swap(scaled);
  to.width = width;
  to.height = height;
  return true;
}

// maxColours counts the opaque entries; a see-through one is added on top, and the sum must stay
// within libimagequant's limit of 256. The output is written only on success.
bool QuantisePicture(const RgbaPicture& picture, const QuantiseRequest& request, QuantisedPicture& out,
                     std::string& error) {
  // The picture as libimagequant should see it: see-through pixels fully transparent, the rest opaque.
  std::vector<uint8_t> rgba = picture.rgba;
  bool anySeeThrough = false;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    uint8_t* p = &rgba[i];
    // Alpha 127 becomes see-through, 128 opaque. Clearing the colour as well makes these pixels
    // identical, so they need one entry.
    if (request.seeThrough && p[3] < 128) {
      p[0] = p[1] = p[2] = p[3] = 0;
      anySeeThrough = true;
      continue;
    }
    // Blends over the matte, with 127 added to round to the nearest: 200 at alpha 128 over 50
    // gives (25600 + 6350 + 127) / 255 = 125. Without a matte the pixel keeps its colour and
    // simply turns opaque.
    if (request.haveMatte && p[3] < 255) {
      const int a = p[3];
      p[0] = (uint8_t)((p[0] * a + request.matte.r * (255 - a) + 127) / 255);
      p[1] = (uint8_t)((p[1] * a + request.matte.g * (255 - a) + 127) / 255);
      p[2] = (uint8_t)((p[2] * a + request.matte.b * (255 - a) + 127) / 255);
    }
    p[3] = 255;
  }

  liq_attr* attr = liq_attr_create();
  // libimagequant reads the pixels from this buffer later on, so rgba must stay alive and
  // unchanged until the image is destroyed.
  liq_image* image = attr ? liq_image_create_rgba(attr, rgba.data(), picture.width, picture.height, 0) : nullptr;
  liq_result* result = nullptr;
  bool ok = image != nullptr;
  // The see-through entry takes one of the palette's places.
  if (ok) ok = liq_set_max_colors(attr, std::max(2, request.maxColours + (anySeeThrough ? 1 : 0))) == LIQ_OK;
  if (ok) liq_set_speed(attr, 3);
  for (const Rgb& c : request.fixed)
    if (ok) ok = liq_image_add_fixed_color(image, liq_color{c.r, c.g, c.b, 255}) == LIQ_OK;
  if (ok) ok = liq_image_quantize(image, attr, &result) == LIQ_OK;
  if (ok) ok = liq_set_dithering_level(result, request.dither) == LIQ_OK;
  std::vector<uint8_t> indices((size_t)picture.width * picture.height);
  if (ok) ok = liq_write_remapped_image(result, image, indices.data(), indices.size()) == LIQ_OK;
  if (ok) {
    // The palette with the see-through entry moved last, and the fixed colours made exact.
    const liq_palette* palette = liq_get_palette(result);
    // Maps libimagequant's entries to ours. If its palette is A, see-through, B, ours is A, B,
    // see-through and order is 0, 2, 1. The palette is fetched after the remapping because that
    // step can still adjust it.
    std::vector<int> order(palette->count);
    out.palette.clear();
    out.seeThroughIndex = -1;
    for (unsigned i = 0; i < palette->count; i++) {
      const liq_color& c = palette->entries[i];
      if (c.a < 128 && anySeeThrough && out.seeThroughIndex < 0) {
        out.seeThroughIndex = -2;  // placed after the opaque entries
        order[i] = -1;
        continue;
      }
      order[i] = (int)out.palette.size();
      out.palette.push_back({c.r, c.g, c.b});
    }
    if (out.seeThroughIndex == -2) {
      out.seeThroughIndex = (int)out.palette.size();
      for (int& o : order)
        if (o < 0) o = out.seeThroughIndex;
      out.palette.push_back(request.haveMatte ? request.matte : Rgb{0, 0, 0});
    }
    // Overwrites the closest opaque entry by squared distance: for 255,218,96 an entry 254,218,97
    // is 2 away. Pixels that use the entry keep their index and now show the exact colour.
    for (const Rgb& c : request.fixed) {
      int nearest = 0, best = 1 << 30;
      for (int i = 0; i < (int)out.palette.size(); i++) {
        if (i == out.seeThroughIndex) continue;
        const int dr = out.palette[i].r - c.r, dg = out.palette[i].g - c.g, db = out.palette[i].b - c.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, nearest = i;
      }
      out.palette[nearest] = c;
    }
    out.width = picture.width;
    out.height = picture.height;
    out.pixels.resize(indices.size());
    for (size_t i = 0; i < indices.size(); i++) out.pixels[i] = (uint8_t)order[indices[i]];
  } else {
    error = "cannot be reduced to a palette (libimagequant failed)";
  }
  // Success and failure both end here, and a step that was not reached leaves its pointer null.
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  if (attr) liq_attr_destroy(attr);
  return ok;
}

}  // namespace showtool
