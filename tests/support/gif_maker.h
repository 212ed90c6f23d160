// Makes GIF files for tests with giflib's encoder, an implementation independent of the player's decoder.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width * height palette indices, row by row
  std::vector<uint8_t> palette;  // 3 bytes a colour; its size must be 3 * 2^k, 2 <= 2^k <= 256
};

struct GifOptions {
  bool interlaced = false;
  bool graphicControlExtension = false;  // a GCE (with transparent index 0) before the image
};

// The GIF's bytes; empty when giflib refuses.
std::vector<uint8_t> EncodeGif(const Picture& picture, const GifOptions& options = {});

// Decodes with giflib (DGifSlurp): the first image's indices, row by row in display order.
bool DecodeGifWithGiflib(const std::vector<uint8_t>& gif, Picture& out);

// A picture of the given size with a 2^bits colour palette and a deterministic pattern;
// noise fills the LZW table quickly, a smooth pattern compresses well.
Picture MakePicture(int width, int height, int bits, bool noise, uint32_t seed = 1);

}  // namespace testsupport
