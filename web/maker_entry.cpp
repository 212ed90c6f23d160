// The page's show maker: the show tool's own maker (its options, defaults, colour reduction and block
// writer) over the pixels the browser decoded, so that the same pixels and options give the page the
// same show bytes as the tool's pack. The page sets the options by the tool's names, hands over the
// picture, and reads the block and what was made.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/show_maker.h"

namespace {

showtool::PackOptions g_options;
showtool::MakerPicture g_picture;
showtool::MadeShow g_made;
std::string g_text;  // the refusal, or the report, notes and warnings, a line each

// The picture at the size the latest show took, when it had to be scaled: a change of the message or
// the colours starts from it instead of scaling the whole picture again. The maker scales with the same
// call, so the pixels it reduces are the same either way; the note on the scaling is kept with them.
struct Scaled {
  std::string key;  // the options that decide the size
  showtool::RgbaPicture picture;
  std::vector<std::string> notes;
};
Scaled g_scaled;

std::string SizeKey(const showtool::PackOptions& o) {
  return o.size || o.fit ? std::string() : "sprites=" + o.sprites.value_or("");
}

bool Flag(const char* value) { return value && strcmp(value, "on") == 0; }

}  // namespace

extern "C" {

// Every option absent again: each takes the tool's default.
EMSCRIPTEN_KEEPALIVE void qb_maker_clear() { g_options = showtool::PackOptions(); }

// Sets one option by the tool's name (without its dashes), its value as the tool takes it; a null value
// leaves it absent. 0 for a name the maker does not know.
EMSCRIPTEN_KEEPALIVE int qb_maker_set(const char* name, const char* value) {
  using Text = showtool::PackOptions::Text;
  showtool::PackOptions& o = g_options;
  const std::pair<const char*, Text*> texts[] = {
      {"message", &o.message}, {"face", &o.face},           {"height", &o.height},         {"place", &o.place},
      {"text-colour", &o.textColour}, {"background", &o.background}, {"transparent", &o.seeThrough},
      {"sprites", &o.sprites}, {"collisions", &o.collisions}, {"speed", &o.speed},           {"size", &o.size},
      {"dither", &o.dither}};
  for (const auto& [known, field] : texts) {
    if (strcmp(name, known) != 0) continue;
    *field = value ? Text(value) : Text();
    return 1;
  }
  const std::pair<const char*, bool*> flags[] = {
      {"bold", &o.bold}, {"italic", &o.italic}, {"fit", &o.fit}, {"delivered", &o.delivered}};
  for (const auto& [known, field] : flags) {
    if (strcmp(name, known) != 0) continue;
    *field = Flag(value);
    return 1;
  }
  return 0;
}

// The picture the shows are made of: width x height straight RGBA pixels, taken over (the page allocated
// them with malloc); kind names its format and name the picture, for the maker's lines.
EMSCRIPTEN_KEEPALIVE void qb_maker_picture(uint8_t* rgba, int width, int height, const char* kind, const char* name) {
  showtool::MakerPicture& picture = g_picture;
  picture = showtool::MakerPicture();
  showtool::RgbaPicture& p = picture.picture;
  p.width = p.sourceWidth = width;
  p.height = p.sourceHeight = height;
  const size_t bytes = width > 0 && height > 0 ? (size_t)width * (size_t)height * 4 : 0;
  p.rgba.assign(rgba, rgba + bytes);
  free(rgba);
  for (size_t i = 3; i < bytes && !p.hasAlpha; i += 4) p.hasAlpha = p.rgba[i] != 255;
  picture.kind = kind;
  picture.name = name;
  g_scaled = Scaled();
}

// Makes the show block for blockOffset of its show file from the picture. 1 when made; 0 with the
// refusal in qb_maker_text.
EMSCRIPTEN_KEEPALIVE int qb_maker_make(uint32_t blockOffset) {
  std::string error;
  g_text.clear();
  const std::string key = SizeKey(g_options);
  const bool reuse = !key.empty() && !g_scaled.notes.empty() && g_scaled.key == key;
  // The options first: a refused one costs no copy of the picture.
  bool made = showtool::CheckPackOptions(g_options, error);
  if (made) {
    showtool::MakerPicture picture;
    picture.kind = g_picture.kind;
    picture.name = g_picture.name;
    picture.picture = reuse ? g_scaled.picture : g_picture.picture;
    made = showtool::MakeShow(g_options, std::move(picture), blockOffset, g_made, error);
  }
  if (!made) {
    g_made = showtool::MadeShow();
    g_text = error;
    return 0;
  }
  if (reuse) {
    g_made.notes.insert(g_made.notes.begin(), g_scaled.notes.begin(), g_scaled.notes.end());
  } else if (!key.empty() && !g_made.scaled.rgba.empty() && g_made.scaled.width == g_made.width &&
             g_made.scaled.height == g_made.height) {
    // Scaled: kept at the size made (the maker's own scaling, not done again), so that a change of
    // anything but the size starts from there.
    Scaled scaled;
    scaled.key = key;
    scaled.picture = std::move(g_made.scaled);
    for (const auto& note : g_made.notes)
      if (note.rfind("the picture is ", 0) == 0) scaled.notes.push_back(note);
    if (!scaled.notes.empty()) g_scaled = std::move(scaled);
  }
  for (const auto& line : g_made.report) g_text += line + "\n";
  for (const auto& note : g_made.notes) g_text += "note: " + note + "\n";
  for (const auto& warning : g_made.warnings) g_text += "warning: " + warning + "\n";
  return 1;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* qb_maker_block() { return g_made.block.data(); }
EMSCRIPTEN_KEEPALIVE int qb_maker_block_size() { return (int)g_made.block.size(); }
EMSCRIPTEN_KEEPALIVE const char* qb_maker_text() { return g_text.c_str(); }

// The tool's defaults of the settings the page shows, "name=value" a line: the block's own defaults, so
// that the page's fields start where pack starts.
EMSCRIPTEN_KEEPALIVE const char* qb_maker_defaults() {
  static std::string text;
  const showwriter::ShowSettings s;
  text = "message=" + s.message + "\nsprites=" + std::to_string(s.spriteCount) +
         "\ncollisions=" + (s.collisionOn ? "on" : "off") + "\nspeed=" + std::to_string(s.scrollSpeed) +
         "\nface=" + showtool::kFaceNames[s.fontFace - 1] + "\nheight=" + std::to_string(s.fontHeight) +
         "\nplace=" + (s.textPlace == 1 ? "top" : s.textPlace == 2 ? "middle" : "bottom") +
         "\nbold=" + (s.fontWeight == 2 ? "on" : "off") + "\nitalic=" + (s.italic ? "on" : "off") + "\n";
  return text.c_str();
}

}  // extern "C"
