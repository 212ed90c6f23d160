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

// A greyscale PNG (colour type 0, 8 bits) of the image's red channel.
std::vector<uint8_t> EncodeGreyPng(const RgbaImage& image);
// The PNG with a chunk of the given type put right after its header (gAMA, sRGB, eXIf, ...).
std::vector<uint8_t> WithPngChunk(const std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data);

// EXIF data (a little-endian TIFF structure) holding only the orientation tag.
std::vector<uint8_t> ExifOrientation(int orientation);
// The JPEG with that EXIF data in an APP1 marker after its start.
std::vector<uint8_t> WithJpegExif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& exif);
// A simple WebP made extended (a VP8X chunk) with an ICC profile before its image and EXIF data
// after it (either may be empty).
std::vector<uint8_t> WithWebpChunks(const std::vector<uint8_t>& webp, int width, int height,
                                    const std::vector<uint8_t>& profile, const std::vector<uint8_t>& exif);
// The JPEG with an ICC profile in one APP2 marker after its start.
std::vector<uint8_t> WithJpegProfile(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& profile);
// An ICC profile (made by lcms2) of sRGB's primaries and white with a gamma of 1: linear light.
std::vector<uint8_t> LinearRgbProfile();
// A CMYK JPEG of 4 bytes a pixel as Adobe's JPEGs hold them (255: no ink), with Adobe's marker.
std::vector<uint8_t> EncodeCmykJpeg(int width, int height, const std::vector<uint8_t>& inks);
// An animated WebP: each frame a whole canvas, lossless.
std::vector<uint8_t> EncodeAnimatedWebp(const std::vector<RgbaImage>& frames);

// A BMP of the image in another layout: 16 or 32 bits a pixel through bit fields (masks red,
// green, blue, alpha; alpha 0 for none) after a header of 40 or 124 bytes, rows from the top or
// the bottom.
struct BmpLayout {
  int headerSize = 40;
  int bits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  bool topDown = false;
  bool plain = false;  // compression 0: no bit fields; 32 bits are B, G, R and an unused byte (alpha's mask)
};
std::vector<uint8_t> EncodeBmpFields(const RgbaImage& image, const BmpLayout& layout);

// The same frames with a table of 3 bytes an entry, 2^k entries.
std::vector<uint8_t> EncodeGifFrames(int screenWidth, int screenHeight, const std::vector<uint8_t>& palette,
                                     const std::vector<GifFrame>& frames);

// A PNG whose header declares width x height; its pixel data is one empty row.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height);

}  // namespace testsupport
