// A show packed by quillbrook-show and read back as the player reads it, for the picture tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/modes.h"
#include "image/gif.h"
#include "show/show_block.h"
#include "tests/test_show_tool_common.h"

namespace showtest {

// A show as the player reads it: its header, its picture's indices and the palette it loads.
struct PackedShow {
  // Callers check the exit code here before they use the other members, because Pack fills those
  // after a successful run.
  testsupport::ProcessResult run;
  ShowHeader header;
  std::vector<uint8_t> pixels;
  PALETTEENTRY palette[256] = {};

  // Pixels are stored row by row, so (x, y) is at y * width + x: in a picture 120 wide, (5, 2) is
  // element 245. Neither accessor checks its range.
  const PALETTEENTRY& Colour(int x, int y) const { return palette[pixels[(size_t)y * header.images[0].width + x]]; }
  int Index(int x, int y) const { return pixels[(size_t)y * header.images[0].width + x]; }
};

// Writes the picture, runs the tool on it and loads the show through the player's globals, so the
// result is a copy that a later call does not disturb.
inline PackedShow Pack(const std::string& dir, const std::string& file, const Bytes& picture,
                       std::vector<std::string> options = {}) {
  PackedShow show;
  EXPECT_TRUE(showtest::WriteBytes(dir + "/" + file, picture));
  std::vector<std::string> args = {"pack", "--template", testsupport::PlayerPath(), "--image", dir + "/" + file,
                                   "-o",   dir + "/show"};
  args.insert(args.end(), options.begin(), options.end());
  show.run = showtest::RunTool(args);
  // A failed run returns early with no pixels, which lets a test report the tool's own error
  // output.
  if (show.run.exitCode != 0) return show;
  strcpy(g_dataPath, (dir + "/show").c_str());
  g_showHeader = ShowHeader();
  EXPECT_EQ(ReadShowHeader(), 1);
  show.header = g_showHeader;
  const ImageRecord& r = show.header.images[0];
  show.pixels = showtest::DecodeWithPlayer(g_dataPath, r.width, r.height, r.dataOffset, r.dataLength);
  EXPECT_FALSE(show.pixels.empty()) << "the player cannot decode the show's picture";
  EXPECT_EQ(LoadGifPalette(g_dataPath, show.palette, r.dataOffset), 0);
  return show;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 +
// 0.05). The lighter colour is put on top, so the order of the arguments does not matter.
inline double Contrast(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  auto luminance = [](const PALETTEENTRY& c) {
    auto linear = [](int v) {
      const double x = v / 255.0;
      // Undoes the sRGB curve, since luminance is a weighted sum of linear light; the darkest
      // values lie on the straight part of the curve.
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.peRed) + 0.7152 * linear(c.peGreen) + 0.0722 * linear(c.peBlue);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace showtest
