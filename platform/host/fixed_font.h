// Host stand-in internals: the built-in fixed font that boxes fall back to when no font is installed.
#pragma once

#include <stdint.h>

namespace host {

struct FixedFont {
  int width;   // every glyph's advance and cell width, in pixels
  int height;  // the cell's height: a line of text
  int ascent;  // rows above the baseline
  uint8_t rows[256][13];  // per Windows-1252 byte, top row first; bit 0x80 is the cell's leftmost pixel
};

extern const FixedFont kFixedFont;      // 6 x 13
extern const FixedFont kFixedFontBold;  // 6 x 13, bold

}  // namespace host
