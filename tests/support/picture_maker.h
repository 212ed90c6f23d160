// Makes pictures for tests: photo-like RGBA pixels, written as PNG, JPEG, WebP, BMP or GIF by each
// format's own encoder (libpng, libjpeg-turbo, libwebp, giflib; BMP by its plain layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel
  uint8_t* At(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// Smooth colour fields with fine detail and a little noise, opaque: what a photo asks of a quantiser.
RgbaImage MakePhoto(int width, int height, uint32_t seed = 1);

std::vector<uint8_t> EncodePng(const RgbaImage& image);
std::vector<uint8_t> EncodeJpeg(const RgbaImage& image, int quality = 92, bool progressive = false);
std::vector<uint8_t> EncodeWebpLossless(const RgbaImage& image);
std::vector<uint8_t> EncodeBmp(const RgbaImage& image);  // 24 bits, rows from the bottom

// An animated GIF: each frame a whole screen of its own 256 colours of the image (quantised by giflib's
// own colour map rule: 3-3-2 bits), the given delay apart.
std::vector<uint8_t> EncodeAnimatedGif(const std::vector<RgbaImage>& frames);

// A GIF of frames on a screen of its own size: each frame a rectangle of palette indices with its
// disposal (0 to 3) and see-through index (-1: none). giflib writes it; palette is 256 colours.
struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<uint8_t> pixels;  // width * height indices
  int disposal = 0;
  int transparent = -1;
};
std::vector<uint8_t> EncodeGifFrames(int width, int height, const uint8_t (&palette)[768],
                                     const std::vector<GifFrame>& frames);

// An animated WebP on a canvas of its own size: each frame a picture at an even offset, drawn over
// the canvas (blend) or in place of it, and cleared after its time (dispose) or left.
struct WebpFrame {
  int left = 0, top = 0;
  RgbaImage image;
  bool blend = true;
  bool dispose = false;
};
std::vector<uint8_t> EncodeAnimatedWebp(int width, int height, const std::vector<WebpFrame>& frames);

// A PNG whose header declares width x height; its pixel data is one empty row.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height);

}  // namespace testsupport
