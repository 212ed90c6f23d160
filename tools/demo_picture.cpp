// The demo show's picture: a quill dipping into a brook at sunset, drawn in 256 palette colours.
#include "tools/demo_picture.h"

#include <algorithm>
#include <cmath>

namespace showtool {
namespace {

// Palette ranges: each part of the picture has a ramp of its own.
const int kSky = 1, kSkyCount = 48;
const int kSun = 49, kSunCount = 16;
const int kWater = 65, kWaterCount = 64;
const int kFoam = 129, kFoamCount = 32;
const int kVane = 161, kVaneCount = 48;
const int kShaft = 209, kShaftCount = 24;
const int kInk = 233, kInkCount = 8;
const int kRing = 241, kRingCount = 9;
const int kGlint = 251, kGlintCount = 5;

void Ramp(uint8_t* palette, int first, int count, const int from[3], const int to[3]) {
  for (int i = 0; i < count; i++) {
    double t = count > 1 ? (double)i / (count - 1) : 0;
    for (int c = 0; c < 3; c++) palette[3 * (first + i) + c] = (uint8_t)std::lround(from[c] + (to[c] - from[c]) * t);
  }
}

int Pick(int first, int count, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return first + (int)std::lround(t * (count - 1));
}

struct Point {
  double x, y;
};

// The quill's spine, a quadratic curve from the nib (t = 0) to the tip (t = 1).
Point Spine(double t) {
  const Point a{25, 83}, c{44, 42}, b{82, 13};
  double u = 1 - t;
  return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

}  // namespace

IndexedPicture DrawDemoPicture() {
  IndexedPicture picture;
  picture.width = picture.height = kDemoSize;
  picture.pixels.assign((size_t)kDemoSize * kDemoSize, (uint8_t)kDemoTransparent);

  uint8_t* pal = picture.palette;
  const int navy[3] = {8, 12, 36};
  for (int c = 0; c < 3; c++) pal[c] = (uint8_t)navy[c];
  const int skyTop[3] = {28, 30, 96}, skyLow[3] = {250, 168, 118};
  const int sunMid[3] = {255, 246, 214}, sunRim[3] = {255, 176, 84};
  const int waterTop[3] = {112, 190, 226}, waterDeep[3] = {8, 44, 96};
  const int foamA[3] = {170, 222, 246}, foamB[3] = {255, 255, 255};
  const int vaneLight[3] = {255, 255, 255}, vaneShade[3] = {136, 150, 186};
  const int shaftDark[3] = {92, 52, 22}, shaftLight[3] = {232, 192, 112};
  const int inkDark[3] = {6, 8, 22}, inkBlue[3] = {34, 46, 120};
  const int ringDark[3] = {140, 92, 18}, ringLight[3] = {250, 214, 118};
  const int glintA[3] = {255, 236, 168}, glintB[3] = {255, 252, 236};
  Ramp(pal, kSky, kSkyCount, skyTop, skyLow);
  Ramp(pal, kSun, kSunCount, sunMid, sunRim);
  Ramp(pal, kWater, kWaterCount, waterTop, waterDeep);
  Ramp(pal, kFoam, kFoamCount, foamA, foamB);
  Ramp(pal, kVane, kVaneCount, vaneLight, vaneShade);
  Ramp(pal, kShaft, kShaftCount, shaftDark, shaftLight);
  Ramp(pal, kInk, kInkCount, inkDark, inkBlue);
  Ramp(pal, kRing, kRingCount, ringDark, ringLight);
  Ramp(pal, kGlint, kGlintCount, glintA, glintB);
  const int gold[3] = {255, 218, 96};
  for (int c = 0; c < 3; c++) pal[3 * kDemoTransparent + c] = (uint8_t)gold[c];

  // The spine sampled once; every pixel takes its nearest sample.
  const int kSamples = 240;
  Point spine[kSamples + 1];
  for (int i = 0; i <= kSamples; i++) spine[i] = Spine((double)i / kSamples);

  const double centre = (kDemoSize - 1) / 2.0;
  const double kPi = 3.14159265358979;
  for (int y = 0; y < kDemoSize; y++)
    for (int x = 0; x < kDemoSize; x++) {
      const double dx = x - centre, dy = y - centre, r = std::sqrt(dx * dx + dy * dy);
      uint8_t& out = picture.pixels[(size_t)y * kDemoSize + x];
      if (r > 49.2) continue;  // see-through corners
      if (r > 45.2) {          // the gold ring, lit from the top left
        double light = 0.5 - 0.5 * (dx + dy) / (r * 1.4142);
        out =
            (uint8_t)(light > 0.93 ? Pick(kGlint, kGlintCount, (light - 0.93) / 0.07) : Pick(kRing, kRingCount, light));
        continue;
      }
      if (r > 44.2) {
        out = (uint8_t)kDemoBackground;
        continue;
      }

      // Sky, sun and brook.
      const double horizon = 58 + 2.2 * std::sin(x * 0.21) + 1.1 * std::sin(x * 0.57 + 1);
      if (y < horizon) {
        out = (uint8_t)Pick(kSky, kSkyCount, (y - 6) / 52.0);
        const double sx = x - 36, sy = y - 50, sun = std::sqrt(sx * sx + sy * sy);
        if (sun < 12) out = (uint8_t)Pick(kSun, kSunCount, sun / 12);
      } else {
        const double depth = (y - horizon) / (95 - horizon);
        out = (uint8_t)Pick(kWater, kWaterCount, depth);
        // Broken wavy crest lines, one every few rows, each band with a phase of its own.
        const double band = std::floor((y - 56) / 5.0);
        const double wave = (y + 1.4 * std::sin(x * 0.23 + band * 1.7)) / 5.0;
        const double crest = wave - std::floor(wave);
        const bool shimmer = std::fabs(x - 36) < 9 - depth * 6;
        if (crest < 0.22 && (shimmer || std::sin(x * 0.16 + band * 2.3) > -0.35))
          out = (uint8_t)Pick(kFoam, kFoamCount, (shimmer ? 0.6 : 0.1) + 0.4 * (1 - depth));
      }

      // Ripples where the nib meets the water.
      const double rx = (x - 24) / 1.9, ry = y - 86.5, ripple = std::sqrt(rx * rx + ry * ry);
      if (y > horizon && (std::fabs(ripple - 2.4) < 0.5 || std::fabs(ripple - 4.6) < 0.45))
        out = (uint8_t)Pick(kFoam, kFoamCount, 0.9 - ripple / 10);

      // The quill: nearest point of the spine, and the side of it the pixel lies on.
      int best = 0;
      double bestDistance = 1e9;
      for (int i = 0; i <= kSamples; i++) {
        double ex = x - spine[i].x, ey = y - spine[i].y, d = ex * ex + ey * ey;
        if (d < bestDistance) bestDistance = d, best = i;
      }
      const double t = (double)best / kSamples, distance = std::sqrt(bestDistance);
      const Point p = spine[best], q = spine[std::min(best + 1, kSamples)], o = spine[std::max(best - 1, 0)];
      const double tx = q.x - o.x, ty = q.y - o.y;
      const double side = tx * (y - p.y) - ty * (x - p.x) > 0 ? 1 : -1;

      if (t > 0.3) {  // the vane, fuller on one side, with barbs slanting towards the tip
        const double swell = std::pow(std::sin(kPi * (t - 0.3) / 0.7), 0.7);
        const double width = (side > 0 ? 13.5 : 9.5) * swell;
        const double barb = (t * 110 + distance * 0.9) / 2.7;
        const bool notch = side < 0 && std::fabs(t - 0.62) < 0.025 && distance > width * 0.45;
        if (distance < width && !notch) {
          const double shade =
              distance / width * 0.55 + (barb - std::floor(barb) < 0.28 ? 0.3 : 0) + (side > 0 ? 0 : 0.12);
          out = (uint8_t)Pick(kVane, kVaneCount, shade);
        }
      }
      if (t > 0.08 && distance < 1.15) out = (uint8_t)Pick(kShaft, kShaftCount, t);
      if (t <= 0.1 && distance < 0.5 + 2.2 * t / 0.1) out = (uint8_t)Pick(kInk, kInkCount, t / 0.1);
    }
  return picture;
}

}  // namespace showtool
