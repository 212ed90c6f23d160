// Checks that a GIF is in the form the player decodes, and re-encodes it into that form if not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/player_gif.h"
#include "tools/show_writer.h"

namespace showtool {

using showwriter::Bytes;

using showwriter::kMaxPictureHeight;
using showwriter::kMaxPictureWidth;

// The GIF's structure as its bytes lay it out, without decoding the pixels.
struct GifLayout {
  bool complete = false;  // read up to the trailer without running out of bytes
  std::string version;    // "87a", "89a", or what the file says
  int screenWidth = 0, screenHeight = 0;
  bool globalTable = false;
  int globalColours = 0;  // entries of the global colour table
  int imageCount = 0;
  // The first image.
  int left = 0, top = 0, width = 0, height = 0;
  uint8_t imagePacked = 0;
  bool localTable = false;
  bool interlaced = false;  // as the player reads it: the packed byte is exactly 0x40
  int minCodeSize = 0;
  bool separatorInExtensions = false;  // a 0x2C byte before the image separator, after the table
  int transparentIndex = -1;           // from the first image's graphic control extension, -1 if none
  bool startsWithClear = true;         // the first image's codes begin with a clear code
  uint64_t largestImage = 0;           // pixels of the largest image descriptor
  int largestWidth = 0, largestHeight = 0;
  uint64_t pixelsThrough = 0;  // pixels of the image descriptors up to and with ReadGifLayout's throughImage
};

GifLayout ReadGifLayout(const Bytes& gif, int throughImage = 0);

// The GIF's screen and one of its images as giflib decodes them.
struct GifScreen {
  int width = 0, height = 0;
  int backgroundIndex = 0;
  std::vector<uint8_t> colours;  // the global colour table, 3 bytes an entry; empty when there is none
};
struct GifImage {
  int index = 0;  // 0 for the first image
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;   // width * height indices, row by row (de-interlaced)
  std::vector<uint8_t> colours;  // its local colour table, or empty
  int transparentIndex = -1;     // from its graphic control extension
  int disposal = 0;              // likewise: 2 restores the background, 3 the previous picture
};

// Decodes the first `count` images in order, handing each to onImage, and reads nothing after the
// last of them (a missing trailer does not matter). Every image's declared size must have been
// checked first (ReadGifLayout). False with giflib's reason when an image cannot be decoded.
bool ReadGifImages(const Bytes& gif, int count, const std::function<void(const GifScreen&, const GifImage&)>& onImage,
                   std::string& error);

// What keeps the player from decoding this GIF as it stands (empty: nothing).
std::vector<std::string> PlayerGifProblems(const GifLayout& layout);

struct PreparedGif {
  Bytes bytes;  // what goes into the show
  int width = 0, height = 0;
  bool reencoded = false;
  std::vector<std::string> reasons;  // why it was re-encoded
  int sourceColours = 0;             // colours of the table the picture came with
  int sourceTransparent = -1;        // the index the GIF itself marks see-through, -1 if none
  uint8_t palette[768] = {};         // the 256 colours the player will load
  IndexedPicture picture;            // its pixels as the player shows them
};

// Checks the GIF, decoding its first image with giflib, and re-encodes it when the player cannot
// take it as it is. False with a message (a phrase that follows the file's name) when it is not a
// usable GIF.
bool PrepareGif(const Bytes& gif, PreparedGif& out, std::string& error);

// How many different palette indices the first image uses, decoded by giflib; -1 if it cannot be.
int CountUsedColours(const Bytes& gif);

}  // namespace showtool
