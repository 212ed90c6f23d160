// A show's picture from any common picture: the GIF the player decodes, and the palette indices of
// its background, text and see-through colours.
#include "tools/show_picture.h"

#include <cstring>

#include "tools/gif_check.h"

namespace showtool {
namespace {

using showwriter::kNoSeeThrough;
using showwriter::kTextKeyIndex;

// A picture of palette indices being made into the show's, with what each entry is used for.
struct Work {
  IndexedPicture picture;
  int counts[256] = {};
  bool reserved[256] = {};
  int seeThrough = -1, background = -1, text = -1;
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
int Darkest(const Work& w) {
  int best = 0, bestSum = 1 << 24;
  for (int i = 0; i < 256; i++) {
    if (i == w.seeThrough) continue;
    const Rgb c = Entry(w, i);
    const int sum = c.r + c.g + c.b;
    if (sum <= bestSum) bestSum = sum, best = i;
  }
  return best;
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

// Resolves the background, then the text colour; false when an entry is needed and none is free.
bool ChooseColours(Work& w, const PictureRequest& request, ShowPicture& out) {
  const ColourChoice& b = request.background;
  if (b.kind == ColourChoice::Index) {
    w.background = b.index;
  } else if (b.kind == ColourChoice::Colour) {
    w.background = PlaceColour(w, b.colour, false);
    if (w.background < 0) return false;
  } else if (b.kind == ColourChoice::Darkest) {
    const int seeThrough = w.seeThrough;
    w.seeThrough = -1;  // the player looks at every entry
    w.background = Darkest(w);
    w.seeThrough = seeThrough;
  } else {
    w.background = Darkest(w);
    const double share = Share(w, w.background);
    // A picture mostly of its darkest colour would vanish into it: the background then takes
    // whichever of black and white stands out from that colour.
    if (share >= 0.5) {
      const Rgb dominant = Entry(w, w.background);
      const Rgb black{0, 0, 0}, white{255, 255, 255};
      const Rgb chosen = ContrastRatio(dominant, black) >= ContrastRatio(dominant, white) ? black : white;
      const int placed = PlaceColour(w, chosen, false);
      if (placed < 0) return false;
      out.notes.push_back(Percent(share) + " of the picture is its darkest colour " + HexColour(dominant) +
                          ", so the background is " + HexColour(chosen) + " (index " + std::to_string(placed) + ")");
      w.background = placed;
    }
  }
  w.reserved[w.background] = true;
  const Rgb background = Entry(w, w.background);

  const ColourChoice& t = request.text;
  if (t.kind == ColourChoice::Index) {
    w.text = t.index;
  } else if (t.kind == ColourChoice::Colour) {
    w.text = PlaceColour(w, t.colour, false);
    if (w.text < 0) return false;
  } else {
    // The message runs over the sprites as well as the background: of the colours readable against
    // the background, the one that stands out over most of the picture too, so that a picture which
    // fills the screen does not hide it. The picture's own entries compete with black, white and a
    // mid grey (readable against both); black or white when nothing is readable on the background.
    int best = -1;
    double bestRatio = 0, bestShare = -1;
    auto consider = [&](const Rgb& colour, int index) {
      const double ratio = ContrastRatio(colour, background);
      if (ratio < kReadableContrast) return;
      const double share = ReadableShare(w, colour);
      if (share > bestShare || (share == bestShare && ratio > bestRatio))
        best = index, bestRatio = ratio, bestShare = share;
    };
    for (int i = 0; i < 256; i++)
      if (i != w.seeThrough && FirstIndexOf(w.picture.palette, Entry(w, i)) != kTextKeyIndex) consider(Entry(w, i), i);
    const Rgb extras[] = {{0, 0, 0}, {255, 255, 255}, {0x76, 0x76, 0x76}};
    for (int k = 0; k < 3; k++) consider(extras[k], -2 - k);
    if (best <= -2) {
      // A colour of its own: placed in a free entry, or, with the palette full, the best entry it has.
      best = PlaceColour(w, extras[-2 - best], false);
      if (best < 0) {
        bestShare = -1;
        for (int i = 0; i < 256; i++)
          if (i != w.seeThrough && FirstIndexOf(w.picture.palette, Entry(w, i)) != kTextKeyIndex)
            consider(Entry(w, i), i);
      }
    }
    if (best < 0) {
      const Rgb black{0, 0, 0}, white{255, 255, 255};
      const Rgb chosen = ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
      best = PlaceColour(w, chosen, false);
      if (best < 0) return false;
    }
    w.text = FirstIndexOf(w.picture.palette, Entry(w, best));
  }
  w.reserved[w.text] = true;
  return true;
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
  if (request.background.kind != ColourChoice::Auto && share >= 0.5)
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
    if (s.kind == ColourChoice::Index && s.index != w.seeThrough) SwapEntries(w, w.seeThrough, s.index);
  } else if (s.kind == ColourChoice::Index) {
    w.seeThrough = s.index;
  }
  if (!ChooseColours(w, request, out)) {
    error = "has no room in its palette for the show's colours";
    return false;
  }
  // The see-through entry shows the background's colour wherever the key is not applied.
  if (w.seeThrough >= 0 && quantised.seeThroughIndex >= 0) SetEntry(w, w.seeThrough, Entry(w, w.background));
  Finish(w, request, out);
  out.reencoded = true;
  out.gif = EncodePlayerGif(w.picture);
  return true;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

int FirstIndexOf(const uint8_t* palette, const Rgb& colour) {
  for (int i = 0; i < 256; i++)
    if (PaletteColour(palette, i) == colour) return i;
  return -1;
}

bool MakeShowPicture(const Bytes& bytes, const PictureRequest& request, ShowPicture& out, std::string& error) {
  out = ShowPicture();
  const PictureFormat format = SniffFormat(bytes);
  const int maxWidth = showwriter::kMaxPictureWidth, maxHeight = showwriter::kMaxPictureHeight;

  if (format == PictureFormat::Gif) {
    const GifLayout layout = ReadGifLayout(bytes);
    if (layout.largestImage > kMaxDecodedPixels) {
      error = "holds an image of " + SizeText(layout.largestWidth, layout.largestHeight) + " pixels, more than the " +
              std::to_string(kMaxDecodedPixels / 1000000) + " million this tool decodes";
      return false;
    }
    // A GIF that the player can show at its size keeps its own pixels and palette where it can.
    const bool fits = layout.imageCount >= 1 && layout.screenWidth <= maxWidth && layout.screenHeight <= maxHeight &&
                      layout.width <= maxWidth && layout.height <= maxHeight;
    if (request.frame == 0 && !request.haveSize && fits) {
      PreparedGif prepared;
      if (!PrepareGif(bytes, prepared, error)) return false;
      if (FromIndexedGif(bytes, prepared, request, out)) {
        out.summary = "GIF " + SizeText(out.width, out.height) + ", its own palette";
        return true;
      }
      out = ShowPicture();
      out.notes.push_back("the GIF's palette has no entry free for the show's colours: its colours are reduced");
    }
  }

  RgbaPicture picture;
  const int wantWidth = request.haveSize ? request.width : maxWidth;
  const int wantHeight = request.haveSize ? request.height : maxHeight;
  if (!DecodePicture(bytes, request.frame, wantWidth, wantHeight, picture, error)) return false;
  out.summary = std::string(FormatName(format)) + " " + SizeText(picture.sourceWidth, picture.sourceHeight);
  if (picture.frames > 1)
    out.summary += ", frame " + std::to_string(request.frame) + " of " + std::to_string(picture.frames);
  int width = picture.width, height = picture.height;
  if (request.haveSize) {
    width = request.width;
    height = request.height;
  } else if (width > maxWidth || height > maxHeight) {
    FitWithin(picture.sourceWidth, picture.sourceHeight, maxWidth, maxHeight, width, height);
    out.notes.push_back("the picture is " + SizeText(picture.sourceWidth, picture.sourceHeight) +
                        ", more than the player's " + SizeText(maxWidth, maxHeight) + ": scaled to " +
                        SizeText(width, height) + " (--size WxH for another size)");
  }
  if ((width != picture.width || height != picture.height) && !ResizePicture(picture, width, height, error))
    return false;
  return FromRgba(picture, request, out, error);
}

}  // namespace showtool
