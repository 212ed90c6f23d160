// The show maker: a decoded picture and the pack options in, the show block's bytes out.
#include "tools/show_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tools/option_text.h"

namespace showtool {
namespace {

using showwriter::kFaceCount;
using showwriter::kNoSeeThrough;
using showwriter::kPlayedSprites;
using showwriter::kTextKeyIndex;

constexpr double kScreenWidth = 640, kScreenHeight = 480;
// Colours closer than this hardly stand out from each other; a background that most of the picture
// stands out from less is not taken.
constexpr double kHiddenContrast = 2.0;
constexpr double kHiddenShare = 0.5;
// Text contrast beyond this (WCAG's enhanced level) reads no better.
constexpr double kStrongContrast = 7.0;

// How the user chose one of the show's colours.
struct ColourChoice {
  enum Kind { Auto, Index, Colour, None, Darkest } kind = Auto;
  int index = 0;
  Rgb colour;
};

struct PictureRequest {
  int sprites = 4;        // how many copies move on the screen
  bool haveSize = false;  // --size: this size; a side of 0 follows the picture's shape
  int width = 0, height = 0;
  bool fill = false;  // --fit: a picture larger than the screen is scaled to fill it
  float dither = 1.0f;
  ColourChoice seeThrough, background, text;
};

// The options once read: the block's settings and what the picture needs.
struct PackChoice {
  showwriter::ShowSettings settings;
  PictureRequest request;
};

struct ShowPicture {
  Bytes gif;  // in the player's form
  int width = 0, height = 0;
  bool reencoded = false;
  std::vector<std::string> reasons;  // why a GIF was not kept as it was
  uint8_t palette[768] = {};
  int seeThrough = kNoSeeThrough;  // the image record's transparentIndex
  int background = 0;
  int text = 0;
  int sourceColours = 0;  // entries of a GIF's own colour table (0 for other pictures)
  std::string summary;    // what the picture was and what became of it
  std::vector<std::string> notes, warnings;
  RgbaPicture scaled;  // the picture as scaled, before its colours were worked on; empty when not scaled
};

const char* const kPlaces[] = {"top", "middle", "bottom"};

// A whole number from low to high, or fallback when the option is absent.
bool Number(const PackOptions::Text& text, const char* name, int fallback, int low, int high, int& out,
            std::string& error) {
  if (!text) {
    out = fallback;
    return true;
  }
  return WholeNumber(*text, name, low, high, out, error);
}

bool OnOff(const PackOptions::Text& text, const char* name, bool& out, std::string& error) {
  if (!text) return true;
  const std::string v = Lower(*text);
  if (v != "on" && v != "off") {
    error = std::string(name) + " must be on or off, not " + Quote(*text);
    return false;
  }
  out = v == "on";
  return true;
}

// One of the show's colours as the user gave it: an index, #rrggbb, or a word of the option's own.
bool ParseColourChoice(const PackOptions::Text& given, const char* name, const std::vector<std::string>& words,
                       ColourChoice& choice, std::string& error) {
  if (!given) return true;
  choice = ColourChoice();
  const std::string& text = *given;
  const std::string word = Lower(text);
  auto has = [&](const char* w) { return word == w && std::find(words.begin(), words.end(), w) != words.end(); };
  if (has("auto")) return true;
  if (has("none")) {
    choice.kind = ColourChoice::None;
    return true;
  }
  if (has("darkest")) {
    choice.kind = ColourChoice::Darkest;
    return true;
  }
  if (ParseHexColour(text, choice.colour) && text[0] == '#') {
    choice.kind = ColourChoice::Colour;
    return true;
  }
  std::string also;
  for (const auto& w : words) also += ", " + w;
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
      atoi(text.c_str()) > 255) {
    error = std::string(name) + " must be a colour #rrggbb or a palette index from 0 to 255" + also + ", not " +
            Quote(text);
    return false;
  }
  choice.kind = ColourChoice::Index;
  choice.index = atoi(text.c_str());
  return true;
}

bool ReadOptions(const PackOptions& o, PackChoice& out, std::string& error) {
  out = PackChoice();
  showwriter::ShowSettings& s = out.settings;
  if (o.message && !EncodeMessage(*o.message, s.message, error)) return false;
  int value = 0;
  if (!Number(o.sprites, "--sprites", s.spriteCount, 0, kPlayedSprites, value, error)) return false;
  s.spriteCount = (uint8_t)value;
  out.request.sprites = value;
  bool collisions = s.collisionOn != 0;
  if (!OnOff(o.collisions, "--collisions", collisions, error)) return false;
  s.collisionOn = collisions ? 1 : 0;
  if (!Number(o.speed, "--speed", s.scrollSpeed, 0, 255, value, error)) return false;
  s.scrollSpeed = (uint8_t)value;
  if (o.face) {
    int face = 0;
    for (int i = 0; i < kFaceCount; i++)
      if (Lower(*o.face) == Lower(kFaceNames[i])) face = i + 1;
    if (!face) {
      error = "--face must be one of Arial, Times, \"Courier New\", \"Comic Sans MS\", Impact; not " + Quote(*o.face);
      return false;
    }
    s.fontFace = (uint8_t)face;
  }
  if (!Number(o.height, "--height", s.fontHeight, 1, 255, value, error)) return false;
  s.fontHeight = (uint8_t)value;
  if (o.bold) s.fontWeight = 2;
  if (o.italic) s.italic = 1;
  if (o.place) {
    int place = 0;
    for (int i = 0; i < 3; i++)
      if (Lower(*o.place) == kPlaces[i]) place = i + 1;
    if (!place) {
      error = "--place must be top, middle or bottom, not " + Quote(*o.place);
      return false;
    }
    s.textPlace = (uint8_t)place;
  }

  PictureRequest& request = out.request;
  if (o.size) {
    if (o.fit) {
      error = "--fit and --size cannot go together: --size gives the size itself";
      return false;
    }
    // WxH, or Wx and xH for one side, the other following the picture's shape.
    const std::string& text = *o.size;
    const size_t x = Lower(text).find('x');
    const std::string w = x == std::string::npos ? "" : text.substr(0, x),
                      h = x == std::string::npos ? "" : text.substr(x + 1);
    auto side = [](const std::string& t, int most) {
      if (t.empty()) return 0;
      if (t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
      const int value = atoi(t.c_str());
      return value >= 1 && value <= most ? value : -1;
    };
    request.width = side(w, kMaxPictureWidth);
    request.height = side(h, kMaxPictureHeight);
    if (x == std::string::npos || request.width < 0 || request.height < 0 || (w.empty() && h.empty())) {
      error = "--size must be WxH from 1x1 to " + std::to_string(kMaxPictureWidth) + "x" +
              std::to_string(kMaxPictureHeight) + ", not " + Quote(text) + " (Wx or xH keeps the picture's shape)";
      return false;
    }
    request.haveSize = true;
  }
  request.fill = o.fit;
  bool dither = true;
  if (!OnOff(o.dither, "--dither", dither, error)) return false;
  request.dither = dither ? 1.0f : 0.0f;
  if (o.delivered) {
    request.background = {ColourChoice::Index, 0, {}};
    request.text = {ColourChoice::Index, showwriter::kDeliveredSeeThrough, {}};
    request.seeThrough = {ColourChoice::Index, showwriter::kDeliveredSeeThrough, {}};
  }
  return ParseColourChoice(o.background, "--background", {"darkest"}, request.background, error) &&
         ParseColourChoice(o.textColour, "--text-colour", {}, request.text, error) &&
         ParseColourChoice(o.seeThrough, "--transparent", {"auto", "none"}, request.seeThrough, error);
}

// A picture of palette indices being made into the show's, with what each entry is used for.
struct Work {
  IndexedPicture picture;
  int counts[256] = {};
  bool reserved[256] = {};
  int seeThrough = -1, background = -1, text = -1;
  bool seeThroughIsOwn = false;  // the see-through entry is the reduction's, its colour free to set
  bool paletteChanged = false;
};

Rgb Entry(const Work& w, int index) { return PaletteColour(w.picture.palette, index); }

void SetEntry(Work& w, int index, const Rgb& c) {
  uint8_t* p = w.picture.palette + 3 * index;
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

void Count(Work& w) {
  memset(w.counts, 0, sizeof w.counts);
  for (uint8_t index : w.picture.pixels) w.counts[index]++;
}

bool Free(const Work& w, int index) {
  return w.counts[index] == 0 && !w.reserved[index] && index != w.seeThrough && index != w.background &&
         index != w.text;
}

// An entry with exactly this colour, taken from the entries no pixel uses when the palette has none.
// Never the text surface's key. -1 when the palette is full.
int PlaceColour(Work& w, const Rgb& c, bool usedOnly) {
  const int found = FirstIndexOf(w.picture.palette, c);
  if (found >= 0 && found != kTextKeyIndex && found != w.seeThrough && (!usedOnly || w.counts[found] > 0)) return found;
  for (int i = 0; i < 256; i++)
    if (i != kTextKeyIndex && Free(w, i)) {
      SetEntry(w, i, c);
      w.reserved[i] = true;
      w.paletteChanged = true;
      return i;
    }
  return -1;
}

// The darkest entry, as the player finds it (the last of equally dark ones), leaving out the see-through one.
int Darkest(const Work& w, bool usedOnly = false) {
  int best = -1, bestSum = 1 << 24;
  for (int i = 0; i < 256; i++) {
    if (i == w.seeThrough || (usedOnly && w.counts[i] == 0)) continue;
    const Rgb c = Entry(w, i);
    const int sum = c.r + c.g + c.b;
    if (sum <= bestSum) bestSum = sum, best = i;
  }
  return best >= 0 ? best : usedOnly ? Darkest(w) : 0;
}

// The share of the visible pixels that have the given entry's colour.
double Share(const Work& w, int index) {
  long visible = 0, same = 0;
  const Rgb c = Entry(w, index);
  for (int i = 0; i < 256; i++) {
    if (i == w.seeThrough) continue;
    visible += w.counts[i];
    if (Entry(w, i) == c) same += w.counts[i];
  }
  return visible ? (double)same / visible : 0;
}

// The share of the visible pixels that hardly stand out from a colour (under 2:1): the part of the
// picture that would vanish into a background of that colour.
double HiddenShare(const Work& w, const Rgb& colour) {
  long visible = 0, hidden = 0;
  for (int i = 0; i < 256; i++) {
    if (i == w.seeThrough || w.counts[i] == 0) continue;
    visible += w.counts[i];
    if (ContrastRatio(colour, Entry(w, i)) < kHiddenContrast) hidden += w.counts[i];
  }
  return visible ? (double)hidden / visible : 0;
}

std::string Percent(double share) { return std::to_string((int)(share * 100 + 0.5)) + " %"; }

// The share of the visible pixels against which a colour stands out as large text does (3:1).
double ReadableShare(const Work& w, const Rgb& colour) {
  long visible = 0, readable = 0;
  for (int i = 0; i < 256; i++) {
    if (i == w.seeThrough || w.counts[i] == 0) continue;
    visible += w.counts[i];
    if (ContrastRatio(colour, Entry(w, i)) >= kLargeTextContrast) readable += w.counts[i];
  }
  return visible ? (double)readable / visible : 1;
}

// Swaps two palette entries and every pixel of them.
void SwapEntries(Work& w, int a, int b) {
  const Rgb ca = Entry(w, a), cb = Entry(w, b);
  SetEntry(w, a, cb);
  SetEntry(w, b, ca);
  for (uint8_t& p : w.picture.pixels) p = p == a ? (uint8_t)b : p == b ? (uint8_t)a : p;
  std::swap(w.counts[a], w.counts[b]);
  std::swap(w.reserved[a], w.reserved[b]);
  for (int* role : {&w.seeThrough, &w.background, &w.text}) *role = *role == a ? b : *role == b ? a : *role;
  w.paletteChanged = true;
}

// Resolves the background, then the text colour; false when an entry is needed and none is free.
bool ChooseColours(Work& w, const PictureRequest& request, ShowPicture& out) {
  const ColourChoice& b = request.background;
  if (b.kind == ColourChoice::Index) {
    w.background = b.index;
  } else if (b.kind == ColourChoice::Colour) {
    w.background = PlaceColour(w, b.colour, false);
    if (w.background < 0) return false;
  } else if (b.kind == ColourChoice::Darkest) {
    w.background = PaletteDarkest(w.picture.palette);  // as the player takes it, of every entry
  } else {
    // The darkest colour, unless most of the picture hardly stands out from it (a dark photo, a
    // silhouette, a logo of one colour): the sprites would vanish into the screen. Then black or
    // white, whichever hides less of the picture.
    w.background = Darkest(w, true);
    const Rgb darkest = Entry(w, w.background);
    const double hidden = HiddenShare(w, darkest);
    if (hidden >= kHiddenShare) {
      const Rgb black{0, 0, 0}, white{255, 255, 255};
      const Rgb chosen = HiddenShare(w, white) < HiddenShare(w, black) ? white : black;
      const int placed = PlaceColour(w, chosen, false);
      if (placed < 0) return false;
      out.notes.push_back(Percent(hidden) + " of the picture hardly stands out from its darkest colour " +
                          HexColour(darkest) + ", so the background is " + HexColour(chosen) + " (index " +
                          std::to_string(placed) + ")");
      w.background = placed;
    }
  }
  w.reserved[w.background] = true;
  const Rgb background = Entry(w, w.background);
  // A see-through entry of the tool's own shows the background's colour wherever the key is not
  // applied; given it now, no text colour can be found in it.
  if (w.seeThroughIsOwn && w.seeThrough >= 0) SetEntry(w, w.seeThrough, background);

  const ColourChoice& t = request.text;
  if (t.kind == ColourChoice::Index) {
    w.text = t.index;
  } else if (t.kind == ColourChoice::Colour) {
    w.text = PlaceColour(w, t.colour, false);
    if (w.text < 0) return false;
  } else {
    // The message runs over the background and, wherever the sprites are, over the picture. Of the
    // colours readable against the background (the picture's own, black, white and a mid grey that
    // reads against both), the one that reads best where the message will be: its contrast against
    // the background counts up to 7:1 for the share of the screen the sprites leave free, and the
    // share of the picture it reads over for the share they cover. A strong colour wins over a
    // weak one that merely passes 4.5:1; black or white when nothing reads on the background.
    const double covered =
        std::min(1.0, (double)request.sprites * w.picture.width * w.picture.height / (kScreenWidth * kScreenHeight));
    int best = -1;
    double bestScore = -1, bestRatio = 0;
    auto consider = [&](const Rgb& colour, int index) {
      const double ratio = ContrastRatio(colour, background);
      if (ratio < kReadableContrast) return;
      const double score =
          (1 - covered) * std::min(ratio, kStrongContrast) / kStrongContrast + covered * ReadableShare(w, colour);
      if (score > bestScore + 1e-9 || (score > bestScore - 1e-9 && ratio > bestRatio))
        best = index, bestScore = score, bestRatio = ratio;
    };
    auto considerPicture = [&] {
      for (int i = 0; i < 256; i++)
        if (w.counts[i] > 0 && i != w.seeThrough && FirstIndexOf(w.picture.palette, Entry(w, i)) == i &&
            i != kTextKeyIndex)
          consider(Entry(w, i), i);
    };
    considerPicture();
    const Rgb extras[] = {{0, 0, 0}, {255, 255, 255}, {0x76, 0x76, 0x76}};
    for (int k = 0; k < 3; k++) consider(extras[k], -2 - k);
    if (best <= -2) {
      // A colour of its own: placed in a free entry, or, with the palette full, the best entry it has.
      const Rgb wanted = extras[-2 - best];
      best = PlaceColour(w, wanted, false);
      if (best < 0) {
        bestScore = -1;
        considerPicture();
      }
    }
    if (best < 0) {
      const Rgb black{0, 0, 0}, white{255, 255, 255};
      const Rgb chosen = ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
      best = PlaceColour(w, chosen, false);
      if (best < 0) return false;
    }
    // The letters are drawn in the first entry of their colour; when that is the see-through one,
    // the two change places, so that the message never has the see-through entry.
    const int first = FirstIndexOf(w.picture.palette, Entry(w, best));
    if (first == w.seeThrough && best != first && request.seeThrough.kind != ColourChoice::Index)
      SwapEntries(w, first, best);
    w.text = first;
  }
  w.reserved[w.text] = true;
  return true;
}

// The letters are drawn in the first entry with the text's colour; when that is the text surface's
// key they would not show, so the key's entry changes places with another.
void KeepTextOffTheKey(Work& w) {
  const Rgb text = Entry(w, w.text);
  if (FirstIndexOf(w.picture.palette, text) != kTextKeyIndex) return;
  for (int j = 0; j < 256; j++)
    if (j != kTextKeyIndex && j != w.seeThrough && j != w.background && Entry(w, j) != text) {
      SwapEntries(w, kTextKeyIndex, j);
      return;
    }
}

void Finish(Work& w, const PictureRequest& request, ShowPicture& out) {
  const bool textChosen = request.text.kind != ColourChoice::Index;
  if (textChosen) KeepTextOffTheKey(w);
  out.seeThrough = w.seeThrough >= 0 ? w.seeThrough : kNoSeeThrough;
  out.background = w.background;
  out.text = w.text;
  out.width = w.picture.width;
  out.height = w.picture.height;
  memcpy(out.palette, w.picture.palette, sizeof out.palette);

  const Rgb background = Entry(w, w.background);
  const double share = Share(w, w.background);
  if (w.seeThrough >= 0 && (size_t)w.counts[w.seeThrough] == w.picture.pixels.size())
    out.warnings.push_back("every pixel of the picture is see-through (index " + std::to_string(w.seeThrough) +
                           "): the sprites cannot be seen");
  else if (request.background.kind != ColourChoice::Auto && share >= 0.5)
    out.warnings.push_back(Percent(share) + " of the picture has the background's colour " + HexColour(background) +
                           ": the sprites will hardly be seen");
}

// The GIF as it is, with the show's colours placed in entries its pixels do not use. False when
// its palette has no room for them.
bool FromIndexedGif(const Bytes& bytes, const PreparedGif& prepared, const PictureRequest& request, ShowPicture& out) {
  Work w;
  w.picture = prepared.picture;
  Count(w);
  const ColourChoice& s = request.seeThrough;
  if (s.kind == ColourChoice::Auto) {
    w.seeThrough = prepared.sourceTransparent;
  } else if (s.kind == ColourChoice::Index) {
    w.seeThrough = s.index;
  } else if (s.kind == ColourChoice::Colour) {
    w.seeThrough = FirstIndexOf(w.picture.palette, s.colour);
    if (w.seeThrough < 0 || w.counts[w.seeThrough] == 0) {
      out.warnings.push_back("no pixel of the picture has the colour " + HexColour(s.colour) +
                             ": nothing is see-through");
      w.seeThrough = -1;
    }
  }
  if (!ChooseColours(w, request, out)) return false;
  Finish(w, request, out);
  out.reasons = prepared.reasons;
  out.sourceColours = prepared.sourceColours;
  if (w.paletteChanged) out.reasons.push_back("its palette takes the show's colours in entries no pixel uses");
  out.reencoded = !out.reasons.empty();
  out.gif = out.reencoded ? EncodePlayerGif(w.picture) : bytes;
  return true;
}

bool AnyHalfOpaque(const RgbaPicture& picture) {
  for (size_t i = 3; i < picture.rgba.size(); i += 4)
    if (picture.rgba[i] >= 128) return true;
  return false;
}

// Any picture: scaled to size, reduced to a palette with the show's colours reserved.
bool FromRgba(RgbaPicture& picture, const PictureRequest& request, ShowPicture& out, std::string& error) {
  const ColourChoice& s = request.seeThrough;
  QuantiseRequest q;
  q.dither = request.dither;
  q.seeThrough = s.kind == ColourChoice::Auto || s.kind == ColourChoice::Index || s.kind == ColourChoice::Colour;
  if (s.kind == ColourChoice::Colour) {
    // Pixels of exactly that colour become see-through.
    long marked = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
      uint8_t* p = &picture.rgba[i];
      if (p[3] >= 128 && p[0] == s.colour.r && p[1] == s.colour.g && p[2] == s.colour.b) p[3] = 0, marked++;
    }
    if (!marked)
      out.warnings.push_back("no pixel of the picture has the colour " + HexColour(s.colour) +
                             ": nothing is see-through");
    if (!AnyHalfOpaque(picture)) {
      error = "has no pixel other than the see-through colour " + HexColour(s.colour) + ": the show would be empty";
      return false;
    }
  }
  if (request.background.kind == ColourChoice::Colour) {
    q.fixed.push_back(request.background.colour);
    q.haveMatte = true;
    q.matte = request.background.colour;
  }  // otherwise partly clear edges keep their own colour: a blend over a guessed colour would add fringes
  if (request.text.kind == ColourChoice::Colour) q.fixed.push_back(request.text.colour);
  // Two entries stay free for a background or text colour the picture does not have, and one for
  // the see-through entry.
  q.maxColours = 256 - 2 - 1;
  QuantisedPicture quantised;
  if (!QuantisePicture(picture, q, quantised, error)) return false;

  Work w;
  w.picture.width = quantised.width;
  w.picture.height = quantised.height;
  w.picture.pixels = quantised.pixels;
  // Entries past the picture's are white, the key's a shade apart from it.
  memset(w.picture.palette, 255, sizeof w.picture.palette);
  for (size_t i = 0; i < quantised.palette.size(); i++) SetEntry(w, (int)i, quantised.palette[i]);
  if ((int)quantised.palette.size() <= kTextKeyIndex) SetEntry(w, kTextKeyIndex, {254, 254, 254});
  Count(w);
  if (quantised.seeThroughIndex >= 0) {
    w.seeThrough = quantised.seeThroughIndex;
    w.seeThroughIsOwn = true;
    if (s.kind == ColourChoice::Index && s.index != w.seeThrough) SwapEntries(w, w.seeThrough, s.index);
  } else if (s.kind == ColourChoice::Index) {
    w.seeThrough = s.index;
  }
  if (!ChooseColours(w, request, out)) {
    error = "has no room in its palette for the show's colours";
    return false;
  }
  Finish(w, request, out);
  out.reencoded = true;
  out.gif = EncodePlayerGif(w.picture);
  return true;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The size a picture larger than the screen gets: each copy at most half the screen's width and
// height, and all of them together at most half the screen, so that the copies move visibly apart
// instead of covering each other (four copies of a photo: about 220 x 165).
void SpriteSize(int sprites, int width, int height, int& outWidth, int& outHeight) {
  FitWithin(width, height, kMaxPictureWidth / 2, kMaxPictureHeight / 2, outWidth, outHeight);
  const double most = (double)kMaxPictureWidth * kMaxPictureHeight / 2 / std::max(1, sprites);
  const double area = (double)outWidth * outHeight;
  if (area <= most) return;
  const double scale = std::sqrt(most / area);
  outWidth = std::max(1, (int)(outWidth * scale));
  outHeight = std::max(1, (int)(outHeight * scale));
}

// A picture that fits the screen keeps its size; when its copies are too large to move apart, the
// user hears which size would give them room.
void NoteCrowding(int sprites, int width, int height, ShowPicture& out) {
  int roomyWidth = 0, roomyHeight = 0;
  SpriteSize(sprites, width, height, roomyWidth, roomyHeight);
  if (sprites > 1 && (roomyWidth < width || roomyHeight < height))
    out.notes.push_back("the picture's " + std::to_string(sprites) + " copies at " + SizeText(width, height) +
                        " will cover each other much of the time; --size " + std::to_string(roomyWidth) +
                        "x gives them room to move apart");
}

// The picture the show takes: a GIF's own where it can, else the decoded one scaled and reduced.
bool MakePicture(const PictureRequest& request, MakerPicture& in, ShowPicture& out, std::string& error) {
  out = ShowPicture();
  const int maxWidth = showwriter::kMaxPictureWidth, maxHeight = showwriter::kMaxPictureHeight;
  // Refused rather than made visible some way the user did not ask for: which colour its pixels
  // should have is theirs to say (--transparent none shows them as the file holds them).
  if (request.seeThrough.kind == ColourChoice::Auto && !AnyHalfOpaque(in.picture)) {
    error =
        "is wholly see-through (no pixel is half opaque or more): the show would be empty; --transparent none "
        "shows its pixels as they are";
    return false;
  }
  if (in.gif && !request.haveSize) {
    if (FromIndexedGif(in.gif->bytes, *in.gif, request, out)) {
      out.summary = "GIF " + SizeText(out.width, out.height) + ", its own palette";
      NoteCrowding(request.sprites, out.width, out.height, out);
      return true;
    }
    out = ShowPicture();
    out.notes.push_back("the GIF's palette has no entry free for the show's colours: its colours are reduced");
  }
  const RgbaPicture& decoded = in.picture;
  out.summary = in.kind + " " + SizeText(decoded.sourceWidth, decoded.sourceHeight);
  if (decoded.frames > 1)
    out.summary += ", frame " + std::to_string(in.frame) + " of " + std::to_string(decoded.frames);
  int width = decoded.width, height = decoded.height;
  const int sourceWidth = decoded.sourceWidth, sourceHeight = decoded.sourceHeight;
  if (request.haveSize) {
    width = request.width ? request.width
                          : std::max(1, (int)std::lround((double)request.height * sourceWidth / sourceHeight));
    height = request.height ? request.height
                            : std::max(1, (int)std::lround((double)request.width * sourceHeight / sourceWidth));
    if (width > maxWidth || height > maxHeight) {
      error = "would be " + SizeText(width, height) + " at --size " +
              (request.width ? std::to_string(request.width) : "") + "x" +
              (request.height ? std::to_string(request.height) : "") + ", more than the player's " +
              SizeText(maxWidth, maxHeight);
      return false;
    }
  } else if (width > maxWidth || height > maxHeight) {
    if (request.fill) {
      FitWithin(sourceWidth, sourceHeight, maxWidth, maxHeight, width, height);
      out.notes.push_back("the picture is " + SizeText(sourceWidth, sourceHeight) + ", more than the player's " +
                          SizeText(maxWidth, maxHeight) + ": scaled to " + SizeText(width, height) +
                          " to fill the screen");
    } else {
      SpriteSize(request.sprites, sourceWidth, sourceHeight, width, height);
      out.notes.push_back(
          "the picture is " + SizeText(sourceWidth, sourceHeight) + ", more than the player's " +
          SizeText(maxWidth, maxHeight) + ": scaled to " + SizeText(width, height) +
          " so that its copies have room to move apart (--fit fills the screen, --size WxH or Wx another size)");
    }
  }
  if (!request.haveSize && !request.fill) NoteCrowding(request.sprites, width, height, out);
  // Scaled straight from the decoded pixels: a copy of a large picture first would double the peak.
  RgbaPicture picture;
  if (width == decoded.width && height == decoded.height) {
    picture = std::move(in.picture);
  } else {
    if (!ResizePicture(decoded, width, height, picture, error)) return false;
    in.picture = RgbaPicture();
    out.scaled = picture;
  }
  return FromRgba(picture, request, out, error);
}

}  // namespace

const char* const kFaceNames[showwriter::kFaceCount] = {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"};

bool CheckPackOptions(const PackOptions& options, std::string& error) {
  PackChoice choice;
  return ReadOptions(options, choice, error);
}

bool MakeShow(const PackOptions& options, MakerPicture in, uint32_t blockOffset, MadeShow& out,
              std::string& error) {
  out = MadeShow();
  PackChoice choice;
  if (!ReadOptions(options, choice, error)) return false;
  ShowPicture picture;
  std::string why;
  if (!MakePicture(choice.request, in, picture, why)) {
    error = "the picture " + in.name + " " + why;
    return false;
  }
  if (picture.gif.empty()) {
    error = "the picture " + in.name + " could not be encoded as a GIF";
    return false;
  }

  showwriter::ShowSettings& s = choice.settings;
  s.image.width = picture.width;
  s.image.height = picture.height;
  s.image.transparentIndex = picture.seeThrough;
  s.fixedBackground = choice.request.background.kind == ColourChoice::Darkest ? 0 : 1;
  s.backgroundIndex = (uint8_t)(s.fixedBackground ? picture.background : 0);
  s.textColorIndex = (uint8_t)picture.text;
  out.block = showwriter::BuildBlock(s, picture.gif, blockOffset);
  out.settings = s;
  out.width = picture.width;
  out.height = picture.height;
  out.scaled = std::move(picture.scaled);
  memcpy(out.palette, picture.palette, sizeof out.palette);

  std::string line = "picture: " + SizeText(picture.width, picture.height) + ", " + std::to_string(picture.gif.size()) +
                     " bytes of GIF, ";
  if (!picture.reencoded)
    line += "kept as it was";
  else if (!picture.reasons.empty())
    line += "re-encoded for the player because:";
  else
    line += "made from " + picture.summary;
  out.report.push_back(line);
  for (const auto& reason : picture.reasons) out.report.push_back("  - " + reason);
  const Rgb text = PaletteColour(picture.palette, picture.text),
            back = PaletteColour(picture.palette, picture.background);
  line = "colours: background index " + std::to_string(picture.background) + " " + HexColour(back) + ", text index " +
         std::to_string(picture.text) + " " + HexColour(text) + " (contrast " + RatioText(ContrastRatio(text, back)) +
         "), ";
  if (picture.seeThrough == kNoSeeThrough)
    line += "nothing see-through";
  else
    line += "see-through index " + std::to_string(picture.seeThrough);
  out.report.push_back(line);

  out.notes = picture.notes;
  if (picture.sourceColours && picture.sourceColours < 256 && picture.text >= picture.sourceColours)
    out.notes.push_back("the picture brings " + std::to_string(picture.sourceColours) + " colours; text colour index " +
                        std::to_string(picture.text) + " is one the tool added (" + HexColour(text) + ")");
  out.warnings = picture.warnings;
  for (const auto& w : ColourWarnings(picture.palette, s.fixedBackground != 0, s.backgroundIndex, s.textColorIndex))
    out.warnings.push_back(w);
  if (s.scrollSpeed == 0) out.warnings.push_back("with --speed 0 the message never comes into view");
  return true;
}

int FirstIndexOf(const uint8_t* palette, const Rgb& colour) {
  for (int i = 0; i < 256; i++)
    if (PaletteColour(palette, i) == colour) return i;
  return -1;
}

int PaletteDarkest(const uint8_t* palette) {
  int best = 0, bestSum = 1 << 24;
  for (int i = 0; i < 256; i++) {
    int sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
    if (sum <= bestSum) bestSum = sum, best = i;  // the last of equally dark entries, as the player takes it
  }
  return best;
}

std::vector<std::string> ColourWarnings(const uint8_t* palette, bool fixedBackground, int backgroundIndex,
                                        int textColour) {
  std::vector<std::string> warnings;
  const int background = fixedBackground ? backgroundIndex : PaletteDarkest(palette);
  const Rgb text = PaletteColour(palette, textColour), back = PaletteColour(palette, background);
  const double ratio = ContrastRatio(text, back);
  if (text == back)
    warnings.push_back("the text colour (index " + std::to_string(textColour) + ", " + HexColour(text) +
                       ") is the background's colour (index " + std::to_string(background) +
                       "): the message will not be seen");
  else if (ratio < kReadableContrast)
    warnings.push_back("the text colour " + HexColour(text) + " on the background " + HexColour(back) +
                       " has a contrast of " + RatioText(ratio) + ", below the " + RatioText(kReadableContrast) +
                       " that reads easily" + (ratio < kHiddenContrast ? ": the message can hardly be seen" : ""));
  // The letters are drawn in the first entry of their colour; the text surface is cleared to the key
  // and copied around it.
  const int key = kTextKeyIndex;
  if (FirstIndexOf(palette, text) == key) {
    if (textColour == key)
      warnings.push_back(
          "the text colour is palette index 194, the see-through key of the player's text surface: "
          "the letters will not show");
    else
      warnings.push_back("the text colour " + HexColour(text) +
                         " is also the colour of palette index 194, the see-through key of the player's text "
                         "surface: the letters may not show");
  }
  return warnings;
}

bool EncodeMessage(const std::string& text, std::string& bytes, std::string& error) {
  // Windows-1252 gives these code points the bytes 0x80 to 0x9F; Latin-1 the rest up to 0xFF.
  static const uint16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Text that is not UTF-8 is refused, not guessed at: a terminal hands UTF-8, and bytes that are
  // not came from a file in some other encoding, which Windows-1252 would show as the wrong letters.
  std::string converted;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = (unsigned char)text[i];
    uint32_t code;
    size_t length;
    if (c < 0x80)
      code = c, length = 1;
    else if ((c & 0xE0) == 0xC0)
      code = c & 0x1F, length = 2;
    else if ((c & 0xF0) == 0xE0)
      code = c & 0x0F, length = 3;
    else if ((c & 0xF8) == 0xF0)
      code = c & 0x07, length = 4;
    else
      length = 0, code = 0;
    bool whole = length != 0;
    for (size_t j = 1; whole && j < length; j++) {
      whole = i + j < text.size() && ((unsigned char)text[i + j] & 0xC0) == 0x80;
      code = code << 6 | ((unsigned char)text[i + j] & 0x3F);
    }
    if (whole && ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                  code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
      whole = false;
    if (!whole) {
      char where[48];
      snprintf(where, sizeof where, "byte %zu (0x%02X)", i + 1, c);
      error = std::string("the message is not UTF-8: ") + where +
              " does not begin a whole character; give the text in UTF-8 (iconv -t UTF-8 converts it)";
      return false;
    }
    int byte = -1;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) byte = (int)code;
    for (int k = 0; k < 32 && byte < 0; k++)
      if (k1252[k] && k1252[k] == code) byte = 0x80 + k;
    if (byte < 0) {
      char hex[16];
      snprintf(hex, sizeof hex, "U+%04X", code);
      error = std::string("the message holds the character ") + hex +
              ", which a show's single-byte (Windows-1252) text cannot hold";
      return false;
    }
    converted += (char)byte;
    i += length;
  }
  if (converted.size() > (size_t)kMessageSize) {
    error = "the message is " + std::to_string(converted.size()) + " bytes long; a show holds at most " +
            std::to_string(kMessageSize);
    return false;
  }
  bytes = converted;
  return true;
}

}  // namespace showtool
