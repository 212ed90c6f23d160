// The show maker: a decoded picture and the pack options in, the show block's bytes out. No files,
// no terminal, no picture libraries: the tool and the web page run the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/gif_check.h"
#include "tools/picture_colours.h"
#include "tools/show_writer.h"

namespace showtool {

// The options of a show, each as the user wrote it (the tool's option values, the page's fields);
// an absent one takes its default. Colours are "#rrggbb", a palette index, or an option's own word.
struct PackOptions {
  using Text = std::optional<std::string>;
  Text message;     // UTF-8
  Text face;        // Arial, Times, "Courier New", "Comic Sans MS", Impact
  Text height;      // font height, 1 to 255
  Text place;       // top, middle, bottom
  Text textColour;  // colour or index
  Text background;  // colour, index, or darkest
  Text seeThrough;  // colour, index, auto or none
  Text sprites;     // 0 to 20
  Text collisions;  // on or off
  Text speed;       // 0 to 255
  Text size;        // WxH
  Text dither;      // on or off
  bool bold = false, italic = false;
  bool fit = false;        // the default sizing, said outright (refused beside size)
  bool delivered = false;  // the delivered show's colours: background 0, text and see-through 250
};

// A picture as its decoder gives it.
struct MakerPicture {
  RgbaPicture picture;               // straight RGBA, 8 bits a channel
  const PreparedGif* gif = nullptr;  // a GIF's own pixels and palette when the player can show it; or none
  std::string kind;                  // what it was, for the summary: "PNG", "GIF", ...
  std::string name;                  // how refusals name it: "photo.png", "on standard input"
  int frame = 0;                     // the frame of an animated picture it is
};

struct MadeShow {
  Bytes block;  // the show block, its offsets counted from the block offset given
  showwriter::ShowSettings settings;
  int width = 0, height = 0;          // the show's picture
  uint8_t palette[768] = {};          // the palette the player loads
  std::vector<std::string> report;    // what was made: the picture and its colours, a line each
  std::vector<std::string> notes;     // what the maker chose for the user
  std::vector<std::string> warnings;  // what would spoil the show
  // The picture as scaled to the show's size, before its colours were reduced (empty when it kept its
  // size): a caller that makes the show again with other colours or text can start from it.
  RgbaPicture scaled;
};

// The font faces, fontFace 1 to kFaceCount.
extern const char* const kFaceNames[showwriter::kFaceCount];

// Checks the options alone; false with the refusal (one line). MakeShow checks them as well.
bool CheckPackOptions(const PackOptions& options, std::string& error);

// Makes the show block that goes at blockOffset of its show file. False with the refusal (one line).
// The picture is taken by value: its decoded pixels are let go once scaled, so that a large picture
// and the colour reduction's working memory are never held at once (a caller that keeps the pixels
// passes a copy; one that does not moves them in).
bool MakeShow(const PackOptions& options, MakerPicture picture, uint32_t blockOffset, MadeShow& out,
              std::string& error);

// The message as the show stores it: UTF-8 turned into the single-byte Windows-1252 text the
// player draws. False with the reason otherwise, also for text that is not UTF-8.
bool EncodeMessage(const std::string& text, std::string& bytes, std::string& error);

// The first palette index whose colour is the given one, as the text drawing finds it; -1 if none.
int FirstIndexOf(const uint8_t* palette, const Rgb& colour);

// The palette's darkest entry as the player finds it (the last of equally dark ones).
int PaletteDarkest(const uint8_t* palette);

// What would make the show's message invisible or hard to read.
std::vector<std::string> ColourWarnings(const uint8_t* palette, bool fixedBackground, int backgroundIndex,
                                        int textColour);

}  // namespace showtool
