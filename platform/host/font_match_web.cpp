// Host stand-in internals: the font finder on the web page, over the font files the page ships. A file is
// fetched from the page the first time a font needs it, so a show loads only the fonts it draws with.
#include <emscripten.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

#include "platform/host/font_files.h"
#include "platform/host/gdi_font.h"

namespace host {
namespace {

// Fetches the page's font file NAME (from Module.fontBase, by default "fonts/" beside the page) into
// the file system at PATH. 1 when it is there.
EM_ASYNC_JS(int, FetchPageFont, (const char* name, const char* path), {
  try {
    const base = new URL(Module['fontBase'] || 'fonts/', document.baseURI);
    const response = await fetch(new URL(UTF8ToString(name), base));
    if (!response.ok) return 0;
    FS.writeFile(UTF8ToString(path), new Uint8Array(await response.arrayBuffer()));
    return 1;
  } catch (e) {
    return 0;
  }
});

const FontFile* Lookup(const char* family, bool bold, bool italic) {
  for (size_t i = 0; i < kFontFileCount; i++) {
    const FontFile& f = kFontFiles[i];
    if (f.bold == bold && f.italic == italic && strcasecmp(f.family, family) == 0) return &f;
  }
  return nullptr;
}

// What stands for a family the page does not have: its serif, monospace or else sans-serif family.
const char* Generic(const char* family) {
  if (strcasecmp(family, "serif") == 0) return "Liberation Serif";
  if (strcasecmp(family, "monospace") == 0) return "Liberation Mono";
  return "Liberation Sans";
}

}  // namespace

bool MatchingFetchesFiles() { return true; }

bool MatchFamily(const char* family, bool bold, bool italic, bool acceptAny, Font* font) {
  const FontFile* file = Lookup(family, bold, italic);
  // As fontconfig answers any name with some family it has, a generic or unknown name gets one of the
  // page's own families (fontconfig's choice on Linux may differ for a face outside the face table).
  if (!file && acceptAny) file = Lookup(Generic(family), bold, italic);
  if (!file) return false;
  std::string path = std::string("/fonts/") + FontFileName(*file);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    mkdir("/fonts", 0755);
    if (!FetchPageFont(FontFileName(*file), path.c_str())) return false;
  }
  font->file = path;
  font->family = file->family;
  return true;
}

}  // namespace host
