// Pictures in: files read with a size limit, and PNG, JPEG, GIF, BMP and WebP decoded by their own
// libraries, every declared size checked against a pixel limit before anything is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/show_writer.h"

namespace showtool {

using showwriter::Bytes;

// Inputs larger than this are refused: a picture, template or show is far smaller.
constexpr uint64_t kMaxInputBytes = 64ull << 20;
// The largest picture decoded, as its file declares it: a 48-megapixel photo fits, and decoding it
// costs at most about 200 MB.
constexpr uint64_t kMaxDecodedPixels = 50000000;
// The most pixels decoded for one picture, all frames up to the one asked for together: the frames
// of an animation are decoded one after the other to compose it, and this bounds that work to a
// few seconds.
constexpr uint64_t kMaxComposedPixels = 300000000;

// Reads a regular file, or standard input for "-", of at most kMaxInputBytes. False with the reason,
// a phrase that follows the file's name ("is a directory, not a file").
bool ReadBoundedFile(const std::string& path, Bytes& out, std::string& error);

enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp, Webp };
PictureFormat SniffFormat(const Bytes& bytes);
const char* FormatName(PictureFormat format);

// A decoded picture: straight (not premultiplied) RGBA, 4 bytes a pixel, row by row.
struct RgbaPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool hasAlpha = false;                  // some pixel is less than opaque
  int frames = 1;                         // frames (images) the file holds
  int sourceWidth = 0, sourceHeight = 0;  // as the file declares it (a JPEG may be decoded smaller)
};

// Decodes frame `frame` (0 for a still picture) as a viewer shows it, composed over the frames
// before it. maxWidth x maxHeight is the size it will be shown at most: a larger JPEG is decoded
// at a reduced scale that is still at least that large. False with the reason (a phrase that
// follows the file's name).
bool DecodePicture(const Bytes& bytes, int frame, int maxWidth, int maxHeight, RgbaPicture& out, std::string& error);

}  // namespace showtool
