// The GIF the player decodes, written without a library: one 256-colour table, one image, LZW.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/show_writer.h"

namespace showtool {

// A picture of palette indices: what the encoder writes and the demo is drawn as.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height, row by row
  uint8_t palette[768] = {};    // 256 colours
};

// A GIF in the player's form: 256-entry global colour table, one image at 0,0, rows in sequence,
// its codes opening with a clear code. Empty when the picture's size is not 1 x 1 to 65535 x 65535
// or its pixels do not match it.
showwriter::Bytes EncodePlayerGif(const IndexedPicture& picture);

}  // namespace showtool
