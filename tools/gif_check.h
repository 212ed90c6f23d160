// Checks that a GIF is in the form the player decodes, and re-encodes it into that form if not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};

GifLayout ReadGifLayout(const Bytes& gif);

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
};

// Checks the GIF, decoding it with giflib, and re-encodes it when the player cannot take it as it is.
// False with a message (a phrase that follows the file's name) when it is not a usable GIF.
bool PrepareGif(const Bytes& gif, PreparedGif& out, std::string& error);

// How many different palette indices the first image uses, decoded by giflib; -1 if it cannot be.
int CountUsedColours(const Bytes& gif);

// A picture of palette indices: what the re-encoder writes and the demo is drawn as.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height, row by row
  uint8_t palette[768] = {};    // 256 colours
};

// A GIF in the player's form: 256-entry global colour table, one image at 0,0, rows in sequence.
// Empty when giflib refuses.
Bytes EncodePlayerGif(const IndexedPicture& picture);

}  // namespace showtool
