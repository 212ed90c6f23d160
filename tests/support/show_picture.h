// Pictures for shows that a test finds again on a screenshot of the screen they play on.
//
//   std::vector<uint8_t> palette = testsupport::DistinctPalette();
//   testsupport::Picture picture = testsupport::ShowPicture(64, 48, palette, 20, 90);  // key 20, marker 90
//   ... pack it (EncodeGif) as the show's image 0 with key 20, play it, take a Screenshot ...
//   EXPECT_FALSE(testsupport::FindSprites(shot, picture, 20).empty());   // a whole copy, in its colours
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/gif_maker.h"
#include "tests/support/x_screenshot.h"

namespace testsupport {

// A palette whose 256 entries all differ, so that a colour on the screen names its index.
std::vector<uint8_t> DistinctPalette();
// Entry index of a palette (3 bytes an entry) as 0xRRGGBB, as a screenshot gives it.
uint32_t Colour(const std::vector<uint8_t>& palette, int index);

// A noisy picture of indices 16..79 with a see-through stripe of keyIndex at a third of its width
// and markerIndex at (0,0), so that a copy on the screen is found by its top-left pixel.
Picture ShowPicture(int width, int height, std::vector<uint8_t> palette, int keyIndex, int markerIndex);

struct SpriteAt {
  int x, y;
  bool operator==(const SpriteAt& o) const { return x == o.x && y == o.y; }
  bool operator<(const SpriteAt& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// Every place where the whole picture stands on the screen: each pixel of it in its palette
// colour, and no see-through pixel showing the key colour (keyIndex -1: none is see-through). With
// behind given, every see-through pixel shows that colour instead: for a show whose key entry holds
// the background's colour, and for a copy with nothing but the background behind it.
std::vector<SpriteAt> FindSprites(const Screenshot& shot, const Picture& picture, int keyIndex,
                                  std::optional<uint32_t> behind = std::nullopt);

// Rows (first, last) where a colour shows, or (-1, -1).
std::pair<int, int> RowsWith(const Screenshot& shot, uint32_t colour);

}  // namespace testsupport
