// Host stand-in internals: the font files the web page ships (Debian's fonts-liberation2, fonts-liberation
// for the narrow family, fonts-comic-neue).
#include "platform/host/font_files.h"

#include <string.h>

namespace host {

// Lists the shipped font files by family and style, and cuts a file's bare name out of its path.
// The web font finder searches the table for an exact style and a family name in any case, then
// uses the bare name both to fetch the file and to store it under /fonts. Bare names must
// therefore stay unique even across different directories, or one font would be taken for another.
const FontFile kFontFiles[] = {
    {"Liberation Sans", false, false, "truetype/liberation2/LiberationSans-Regular.ttf"},
    {"Liberation Sans", true, false, "truetype/liberation2/LiberationSans-Bold.ttf"},
    {"Liberation Sans", false, true, "truetype/liberation2/LiberationSans-Italic.ttf"},
    {"Liberation Sans", true, true, "truetype/liberation2/LiberationSans-BoldItalic.ttf"},
    {"Liberation Serif", false, false, "truetype/liberation2/LiberationSerif-Regular.ttf"},
    {"Liberation Serif", true, false, "truetype/liberation2/LiberationSerif-Bold.ttf"},
    {"Liberation Serif", false, true, "truetype/liberation2/LiberationSerif-Italic.ttf"},
    {"Liberation Serif", true, true, "truetype/liberation2/LiberationSerif-BoldItalic.ttf"},
    {"Liberation Mono", false, false, "truetype/liberation2/LiberationMono-Regular.ttf"},
    {"Liberation Mono", true, false, "truetype/liberation2/LiberationMono-Bold.ttf"},
    {"Liberation Mono", false, true, "truetype/liberation2/LiberationMono-Italic.ttf"},
    {"Liberation Mono", true, true, "truetype/liberation2/LiberationMono-BoldItalic.ttf"},
    {"Liberation Sans Narrow", false, false, "truetype/liberation/LiberationSansNarrow-Regular.ttf"},
    {"Liberation Sans Narrow", true, false, "truetype/liberation/LiberationSansNarrow-Bold.ttf"},
    {"Liberation Sans Narrow", false, true, "truetype/liberation/LiberationSansNarrow-Italic.ttf"},
    {"Liberation Sans Narrow", true, true, "truetype/liberation/LiberationSansNarrow-BoldItalic.ttf"},
    {"Comic Neue", false, false, "opentype/comic-neue/ComicNeue-Regular.otf"},
    {"Comic Neue", true, false, "opentype/comic-neue/ComicNeue-Bold.otf"},
    {"Comic Neue", false, true, "opentype/comic-neue/ComicNeue-Italic.otf"},
    {"Comic Neue", true, true, "opentype/comic-neue/ComicNeue-BoldItalic.otf"},
};
// Derived from the table, so a new row is counted by itself; the lookup loop runs up to this
// value.
const size_t kFontFileCount = sizeof kFontFiles / sizeof kFontFiles[0];

// The result points into the entry's own path, so the caller frees nothing.
const char* FontFileName(const FontFile& file) {
  const char* slash = strrchr(file.path, '/');
  // "truetype/liberation2/LiberationSans-Bold.ttf" gives "LiberationSans-Bold.ttf"; a path without
  // a slash is already a bare name.
  return slash ? slash + 1 : file.path;
}

}  // namespace host
