// A decoded picture as a viewer shows it: turned upright by its EXIF orientation, and its colours
// brought into sRGB from its colour profile (ICC, or PNG's gamma and chromaticities) with lcms2.
#include "tools/picture_view.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>

namespace showtool {
namespace {

// A TIFF structure's numbers in its own byte order, every read inside the data or 0.
struct Tiff {
  const uint8_t* data;
  size_t size;
  bool big;
  uint32_t Get(size_t at, int bytes) const {
    if (at > size || size - at < (size_t)bytes) return 0;
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) value |= (uint32_t)data[at + i] << (8 * (big ? bytes - 1 - i : i));
    return value;
  }
};

// lcms2 reports through a handler; the tool says what failed in its own words instead.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

struct Profiles {
  cmsHPROFILE in = nullptr, out = nullptr;
  cmsHTRANSFORM transform = nullptr;
  ~Profiles() {
    if (transform) cmsDeleteTransform(transform);
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
  }
};

cmsHPROFILE ProfileFromPng(const PictureLooks& looks) {
  // Without chromaticities the primaries and white are taken as sRGB's (what the gamma alone says).
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  if (looks.haveChromaticities) {
    white = {looks.white[0], looks.white[1], 1.0};
    primaries = {
        {looks.red[0], looks.red[1], 1.0}, {looks.green[0], looks.green[1], 1.0}, {looks.blue[0], looks.blue[1], 1.0}};
  }
  cmsToneCurve* curve = looks.gamma > 0 ? cmsBuildGamma(nullptr, 1.0 / looks.gamma) : nullptr;
  cmsToneCurve* sRgbLike[3] = {};
  cmsHPROFILE profile = nullptr;
  if (curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  } else {
    // Chromaticities without a gamma: sRGB's own curve.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    sRgbLike[0] = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (sRgbLike[0]) {
      cmsToneCurve* curves[3] = {sRgbLike[0], sRgbLike[0], sRgbLike[0]};
      profile = cmsCreateRGBProfile(&white, &primaries, curves);
    }
  }
  if (curve) cmsFreeToneCurve(curve);
  if (sRgbLike[0]) cmsFreeToneCurve(sRgbLike[0]);
  return profile;
}

bool NearlySrgb(const PictureLooks& looks) {
  if (looks.haveChromaticities) {
    const double expected[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    const double given[8] = {looks.white[0], looks.white[1], looks.red[0],  looks.red[1],
                             looks.green[0], looks.green[1], looks.blue[0], looks.blue[1]};
    for (int i = 0; i < 8; i++)
      if (std::fabs(expected[i] - given[i]) > 0.01) return false;
  }
  // Viewers take a gamma of 1/2.2 as sRGB; so does the tool, and spares the picture a round trip.
  return looks.gamma == 0 || std::fabs(looks.gamma - 1 / 2.2) < 0.005;
}

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
  if (size >= 6 && memcmp(data, "Exif\0\0", 6) == 0) data += 6, size -= 6;
  if (size < 8) return 1;
  Tiff t{data, size, false};
  if (memcmp(data, "MM\0*", 4) == 0)
    t.big = true;
  else if (memcmp(data, "II*\0", 4) != 0)
    return 1;
  const uint32_t ifd = t.Get(4, 4);
  const uint32_t count = t.Get(ifd, 2);
  for (uint32_t i = 0; i < count; i++) {
    const size_t entry = (size_t)ifd + 2 + 12 * (size_t)i;
    if (entry + 12 > size) break;
    if (t.Get(entry, 2) != 0x0112) continue;
    const uint32_t value = t.Get(entry + 2, 2) == 3 ? t.Get(entry + 8, 2) : 0;  // a SHORT, first in its field
    return value >= 1 && value <= 8 ? (int)value : 1;
  }
  return 1;
}

void Orient(RgbaPicture& picture, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  const int w = picture.width, h = picture.height;
  const bool turned = orientation >= 5;
  const int outWidth = turned ? h : w, outHeight = turned ? w : h;
  std::vector<uint8_t> out((size_t)w * h * 4);
  for (int y = 0; y < outHeight; y++)
    for (int x = 0; x < outWidth; x++) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;  // mirrored
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;  // upside down
        case 4:
          sy = h - 1 - y;
          break;  // mirrored upside down
        case 5:
          sx = y, sy = x;
          break;  // mirrored, on its side
        case 6:
          sx = y, sy = h - 1 - x;
          break;  // to be turned a quarter clockwise
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;  // mirrored, on its other side
        case 8:
          sx = w - 1 - y, sy = x;
          break;  // to be turned a quarter anticlockwise
      }
      memcpy(&out[((size_t)y * outWidth + x) * 4], &picture.rgba[((size_t)sy * w + sx) * 4], 4);
    }
  picture.rgba.swap(out);
  picture.width = outWidth;
  picture.height = outHeight;
  if (turned) std::swap(picture.sourceWidth, picture.sourceHeight);
}

bool ToSrgb(RgbaPicture& picture, const PictureLooks& looks, std::string& error) {
  if (looks.srgb) return true;
  if (looks.profile.empty() && NearlySrgb(looks)) return true;
  cmsSetLogErrorHandler(Quiet);
  Profiles p;
  p.in = looks.profile.empty() ? ProfileFromPng(looks)
                               : cmsOpenProfileFromMem(looks.profile.data(), (cmsUInt32Number)looks.profile.size());
  p.out = cmsCreate_sRGBProfile();
  if (!p.in || !p.out) {
    error = "has a colour profile that cannot be read";
    return false;
  }
  const cmsColorSpaceSignature space = cmsGetColorSpace(p.in);
  const size_t pixels = (size_t)picture.width * picture.height;
  if (space == cmsSigGrayData) {
    // A grey profile: the grey of each pixel (its channels are equal) through it.
    p.transform = cmsCreateTransform(p.in, TYPE_GRAY_8, p.out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (!p.transform) {
      error = "has a grey colour profile that cannot be used";
      return false;
    }
    std::vector<uint8_t> grey(pixels), rgb(pixels * 3);
    for (size_t i = 0; i < pixels; i++) grey[i] = picture.rgba[4 * i];
    cmsDoTransform(p.transform, grey.data(), rgb.data(), (cmsUInt32Number)pixels);
    for (size_t i = 0; i < pixels; i++) memcpy(&picture.rgba[4 * i], &rgb[3 * i], 3);
    return true;
  }
  if (space != cmsSigRgbData) {
    error = "has a colour profile for another kind of picture than its pixels (not RGB)";
    return false;
  }
  p.transform =
      cmsCreateTransform(p.in, TYPE_RGBA_8, p.out, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA);
  if (!p.transform) {
    error = "has a colour profile that cannot be used";
    return false;
  }
  cmsDoTransform(p.transform, picture.rgba.data(), picture.rgba.data(), (cmsUInt32Number)pixels);
  return true;
}

bool CmykToSrgb(const std::vector<uint8_t>& cmyk, bool inverted, const std::vector<uint8_t>& profile,
                RgbaPicture& picture, std::string& error) {
  const size_t pixels = (size_t)picture.width * picture.height;
  picture.rgba.assign(pixels * 4, 255);
  if (!profile.empty()) {
    cmsSetLogErrorHandler(Quiet);
    Profiles p;
    p.in = cmsOpenProfileFromMem(profile.data(), (cmsUInt32Number)profile.size());
    p.out = cmsCreate_sRGBProfile();
    if (p.in && p.out && cmsGetColorSpace(p.in) == cmsSigCmykData)
      p.transform = cmsCreateTransform(p.in, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, p.out, TYPE_RGBA_8,
                                       INTENT_RELATIVE_COLORIMETRIC, 0);
    if (!p.transform) {
      error = "has a CMYK colour profile that cannot be used";
      return false;
    }
    cmsDoTransform(p.transform, cmyk.data(), picture.rgba.data(), (cmsUInt32Number)pixels);
    for (size_t i = 0; i < pixels; i++) picture.rgba[4 * i + 3] = 255;
    return true;
  }
  // No profile: each ink takes away its share of the light.
  for (size_t i = 0; i < pixels; i++) {
    const uint8_t* s = &cmyk[4 * i];
    uint8_t* d = &picture.rgba[4 * i];
    const int k = inverted ? s[3] : 255 - s[3];
    for (int c = 0; c < 3; c++) d[c] = (uint8_t)(((inverted ? s[c] : 255 - s[c]) * k + 127) / 255);
  }
  return true;
}

}  // namespace showtool
