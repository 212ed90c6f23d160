// Host stand-in internals: the font finder on Linux, the installed families through fontconfig.
#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host/gdi_font.h"

namespace host {
namespace {

// A fontconfig configuration of the stand-in's own, made on first use and released at exit.
struct ConfigHolder {
  FcConfig* config = nullptr;
  bool tried = false;
  ~ConfigHolder() {
    if (config) FcConfigDestroy(config);
  }
};

// The system's configuration: its files, its fonts and its rules (aliases for generic names and the
// like). Reading its several dozen files is most of a run's start-up, so it is read only when a match
// needs it.
FcConfig* SystemConfig() {
  static ConfigHolder holder;
  if (!holder.tried) {
    holder.tried = true;
    holder.config = FcInitLoadConfigAndFonts();
  }
  return holder.config;
}

// The fonts of the system's default font directories, read from its caches, without the rules: enough
// to find a family by its own name. Only where the system's configuration is its default one; a
// configuration chosen through the environment or the user's own is always read whole.
FcConfig* DirectoriesConfig() {
  static ConfigHolder holder;
  if (holder.tried) return holder.config;
  holder.tried = true;
  for (const char* setting : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
    if (getenv(setting)) return nullptr;
  const char* home = getenv("HOME");
  const char* configHome = getenv("XDG_CONFIG_HOME");
  std::string user = configHome && *configHome ? configHome : std::string(home ? home : "") + "/.config";
  for (const std::string& own : {user + "/fontconfig", std::string(home ? home : "") + "/.fonts.conf"})
    if (access(own.c_str(), F_OK) == 0) return nullptr;
  static const char kDirectories[] =
      "<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir><dir prefix=\"xdg\">fonts</dir>"
      "<dir>~/.fonts</dir><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
      "<cachedir>~/.fontconfig</cachedir></fontconfig>";
  FcConfig* config = FcConfigCreate();
  if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kDirectories), FcFalse) &&
      FcConfigBuildFonts(config)) {
    holder.config = config;
  } else if (config) {
    FcConfigDestroy(config);
  }
  return holder.config;
}

bool FamilyMatches(FcPattern* match, const char* wanted) {
  FcChar8* name = nullptr;
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; n++) {
    if (strcasecmp(reinterpret_cast<const char*>(name), wanted) == 0) return true;
  }
  return false;
}

// The file of the installed family nearest to weight and slant; with acceptAny, whatever fontconfig
// answers for the name, else only a file of that very family.
bool MatchFamilyIn(FcConfig* config, const char* family, bool bold, bool italic, bool acceptAny, Font* font) {
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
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

}  // namespace

bool MatchingFetchesFiles() { return false; }

// A family by its own name is looked for among the fonts of the default directories first: fontconfig's
// rules only come in for names they stand for (generic names, faces of other systems).
bool MatchFamily(const char* family, bool bold, bool italic, bool acceptAny, Font* font) {
  if (!acceptAny && MatchFamilyIn(DirectoriesConfig(), family, bold, italic, false, font)) return true;
  return MatchFamilyIn(SystemConfig(), family, bold, italic, acceptAny, font);
}

}  // namespace host
