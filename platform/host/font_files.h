// Host stand-in internals: the font files the web page ships, one per family and style.
#pragma once

#include <stddef.h>

namespace host {

// A family's file for one style. The files are those that fontconfig chooses for the same family and
// style on a Debian machine with the project's font packages, so that both builds draw the same outlines.
struct FontFile {
  const char* family;
  bool bold;
  bool italic;
  const char* path;  // under /usr/share/fonts, where Debian's package installs it; the page keeps the name
};
extern const FontFile kFontFiles[];
extern const size_t kFontFileCount;

// The file's name without its directories.
const char* FontFileName(const FontFile& file);

}  // namespace host
