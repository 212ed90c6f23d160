// BMP pictures read by the tool itself: every header from the 12-byte core to version 5, palettes,
// bit-field masks of any layout, RLE8 and RLE4, rows from the bottom or the top. What it does not
// decode (Huffman, RLE24, JPEG or PNG inside, CMYK) it refuses instead of guessing.
#pragma once

#include <string>

#include "tools/picture_input.h"

namespace showtool {

// False with the reason (a phrase that follows the picture's name). The declared size is checked
// against kMaxDecodedPixels before anything is allocated.
bool ReadBmp(const Bytes& bytes, RgbaPicture& out, std::string& error);

}  // namespace showtool
