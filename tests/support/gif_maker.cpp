// Makes and decodes GIFs with giflib for the tests.
#include "tests/support/gif_maker.h"

#include <gif_lib.h>

#include <cstring>

namespace testsupport {
namespace {
// Passed to giflib as UserData: the encoder appends to bytes, and the decoder consumes them from
// readAt onwards.
struct Buffer {
  std::vector<uint8_t> bytes;
  size_t readAt = 0;
};

int WriteToBuffer(GifFileType* gif, const GifByteType* data, int length) {
  auto* buffer = static_cast<Buffer*>(gif->UserData);
  buffer->bytes.insert(buffer->bytes.end(), data, data + length);
  return length;
}

// Near the end it gives fewer bytes than asked, then 0, which giflib takes as a failed read.
int ReadFromBuffer(GifFileType* gif, GifByteType* data, int length) {
  auto* buffer = static_cast<Buffer*>(gif->UserData);
  size_t left = buffer->bytes.size() - buffer->readAt;
  size_t n = (size_t)length < left ? (size_t)length : left;
  memcpy(data, buffer->bytes.data() + buffer->readAt, n);
  buffer->readAt += n;
  return (int)n;
}
}  // namespace

std::vector<uint8_t> EncodeGif(const Picture& picture, const GifOptions& options) {
  Buffer buffer;
  int error = 0;
  GifFileType* gif = EGifOpen(&buffer, WriteToBuffer, &error);
  if (!gif) return {};
  int colours = (int)picture.palette.size() / 3;
  // giflib gives null for a colour count that is not a power of two, so such a palette ends in an
  // empty result.
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  if (!map) {
    EGifCloseFile(gif, &error);
    return {};
  }
  for (int i = 0; i < colours; i++) {
    map->Colors[i].Red = picture.palette[3 * i];
    map->Colors[i].Green = picture.palette[3 * i + 1];
    map->Colors[i].Blue = picture.palette[3 * i + 2];
  }
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, map->BitsPerPixel, 0, map) == GIF_OK;
  if (ok && options.graphicControlExtension) {
    // The packed byte's lowest bit marks a transparent colour; the delay's two bytes and the
    // transparent index follow, all zero.
    GifByteType gce[4] = {0x01, 0, 0, 0};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  }
  // After a failure ok skips the remaining writes, but control still reaches the clean-up below.
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, options.interlaced, nullptr) == GIF_OK;
  if (ok) {
    // giflib's encoder takes the lines in file order, so an interlaced image is fed pass by pass.
    std::vector<int> order;
    if (options.interlaced) {
      // Ten rows are fed in the order 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; p++)
        for (int y = starts[p]; y < picture.height; y += steps[p]) order.push_back(y);
    } else {
      for (int y = 0; y < picture.height; y++) order.push_back(y);
    }
    for (int y : order) {
      auto* line = const_cast<GifPixelType*>(picture.pixels.data() + (size_t)y * picture.width);
      if (EGifPutLine(gif, line, picture.width) != GIF_OK) {
        ok = false;
        break;
      }
    }
  }
  // The screen descriptor keeps its own copy of the map, so this one must be freed here.
  GifFreeMapObject(map);
  // Closing writes the trailer and frees gif, so the buffer is complete only afterwards and a
  // failure here spoils the result.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) return {};
  return buffer.bytes;
}

bool DecodeGifWithGiflib(const std::vector<uint8_t>& bytes, Picture& out) {
  Buffer buffer;
  buffer.bytes = bytes;
  int error = 0;
  GifFileType* gif = DGifOpen(&buffer, ReadFromBuffer, &error);
  if (!gif) return false;
  // A file without images would leave no SavedImages[0] to read.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    out.width = image.ImageDesc.Width;
    out.height = image.ImageDesc.Height;
    // The pixels are copied because DGifCloseFile frees the raster.
    out.pixels.assign(image.RasterBits, image.RasterBits + (size_t)out.width * out.height);
    // DGifSlurp already puts an interlaced image's rows in display order.
    const ColorMapObject* map = gif->SColorMap;
    // The palette comes from the global colour table and stays empty when there is none; an
    // image's local table is not consulted.
    out.palette.clear();
    if (map)
      for (int i = 0; i < map->ColorCount; i++) {
        out.palette.push_back(map->Colors[i].Red);
        out.palette.push_back(map->Colors[i].Green);
        out.palette.push_back(map->Colors[i].Blue);
      }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

Picture MakePicture(int width, int height, int bits, bool noise, uint32_t seed) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  int colours = 1 << bits;
  picture.pixels.resize((size_t)width * height);
  uint32_t state = seed;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int value;
      if (noise) {
        // The unsigned arithmetic wraps, so a seed gives the same picture each time. The low bits
        // of such a generator repeat quickly, hence the shift: seed 1 with 256 colours starts with
        // 16838 % 256 = 198.
        state = state * 1103515245u + 12345u;
        value = (int)((state >> 16) % (uint32_t)colours);
      } else {
        // Blocks of 4 by 3 equal pixels form diagonal steps: x = 9, y = 4 gives 2 + 1 = 3.
        value = ((x / 4) + (y / 3)) % colours;
      }
      picture.pixels[(size_t)y * width + x] = (uint8_t)value;
    }
  for (int i = 0; i < colours; i++) {
    // The casts wrap modulo 256, so entry 7 is 14, 132, 248. Odd factors keep the entries distinct
    // even with 256 colours.
    picture.palette.push_back((uint8_t)(i * 37 + 11));
    picture.palette.push_back((uint8_t)(i * 91 + 7));
    picture.palette.push_back((uint8_t)(255 - i));
  }
  return picture;
}

}  // namespace testsupport
