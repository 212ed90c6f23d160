// Host stand-in internals: the font finder on Linux, the installed families through fontconfig.
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include "platform/host/gdi_font.h"

namespace host {
namespace {

// The stand-in's own fontconfig configuration (the system's files and fonts), released at exit.
FcConfig* Config() {
  static struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config) FcConfigDestroy(config);
    }
  } holder;
  return holder.config;
}

bool FamilyMatches(FcPattern* match, const char* wanted) {
  FcChar8* name = nullptr;
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; n++) {
    if (strcasecmp(reinterpret_cast<const char*>(name), wanted) == 0) return true;
  }
  return false;
}

}  // namespace

bool MatchFamily(const char* family, bool bold, bool italic, bool acceptAny, Font* font) {
  if (!Config()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(Config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool found = false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (acceptAny || FamilyMatches(match, family))) {
    font->file = reinterpret_cast<const char*>(file);
    font->family =
        FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch ? reinterpret_cast<const char*>(name) : family;
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace host
