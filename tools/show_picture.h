// A show's picture from any common picture: the GIF the player decodes, and the palette indices of
// its background, text and see-through colours.
#pragma once

#include <string>
#include <vector>

#include "tools/picture_colours.h"

namespace showtool {

// How the user chose one of the show's colours.
struct ColourChoice {
  enum Kind { Auto, Index, Colour, None, Darkest } kind = Auto;
  int index = 0;
  Rgb colour;
};

struct PictureRequest {
  int frame = 0;
  bool haveSize = false;  // --size: exactly this size
  int width = 0, height = 0;
  float dither = 1.0f;
  ColourChoice seeThrough, background, text;
};

struct ShowPicture {
  Bytes gif;  // in the player's form
  int width = 0, height = 0;
  bool reencoded = false;
  std::vector<std::string> reasons;  // why a GIF was not kept as it was
  uint8_t palette[768] = {};
  int seeThrough = 999;  // the image record's transparentIndex
  int background = 0;
  int text = 0;
  int sourceColours = 0;              // entries of a GIF's own colour table (0 for other pictures)
  std::string summary;                // one line: what the picture was and what became of it
  std::vector<std::string> notes;     // what the tool chose for the user
  std::vector<std::string> warnings;  // what would spoil the show
};

// False with the reason (a phrase that follows the picture's name) when the picture cannot be used.
bool MakeShowPicture(const Bytes& bytes, const PictureRequest& request, ShowPicture& out, std::string& error);

// The first palette index whose colour is the given one, as the text drawing finds it; -1 if none.
int FirstIndexOf(const uint8_t* palette, const Rgb& colour);

}  // namespace showtool
