// Host stand-in internals: GDI objects, and a font realised as a FreeType face with its glyphs cached.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

enum class GdiKind { Brush, Font };

struct GdiObject {
  GdiKind kind;
  bool stock = false;  // stock objects outlive DeleteObject, as on Windows
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
};

struct Brush : GdiObject {
  COLORREF color;
  explicit Brush(COLORREF c) : GdiObject(GdiKind::Brush), color(c) {}
};

// One cached glyph: its monochrome bitmap as a mask of 0x00/0xFF bytes, each row padded with 0x00 to whole
// 8-byte words (so that drawing blends a word at a time), where it sits against the pen and the baseline,
// and how far it moves the pen. A glyph is hinted and drawn the first time it is used (GlyphOf).
struct Glyph {
  int32_t left = 0;     // first column, from the pen position
  int32_t top = 0;      // first row, upwards from the baseline
  int32_t width = 0;    // columns of the mask
  int32_t rows = 0;     // rows of the mask
  int32_t stride = 0;   // bytes from one mask row to the next: width rounded up to whole 8-byte words
  int32_t advance = 0;  // whole pixels the pen moves by
  size_t offset = 0;    // start of the mask in Font::masks
  bool loaded = false;  // hinted and drawn
};

struct FontFace;   // gdi_font.cpp
struct FixedFont;  // fixed_font.h

struct Font : GdiObject {
  // The request as CreateFontA received it.
  int height = 0;
  int weight = 400;
  bool italic = false;
  std::string face;

  // The realisation, made once: the font finder's match, the face at its size; the glyphs as they are used.
  bool realised = false;
  bool usable = false;  // realised (from a file or, without one, the built-in font)
  std::string family;   // family of the matched file
  std::string file;
  int pixelsPerEm = 0;
  int ascent = 0;
  int descent = 0;
  int minLeft = 0;  // no glyph reaches further left of its pen: for skipping glyphs past the right edge
  Glyph glyphs[256];
  std::vector<uint8_t> masks;
  FontFace* realisation = nullptr;
  const FixedFont* fixed = nullptr;  // with no font file to be had: the built-in font stands in,
  int fixedScale = 1;                // each of its pixels a square of this many

  Font() : GdiObject(GdiKind::Font) {}
  ~Font() override;
  int CellHeight() const { return ascent + descent; }
};

// The font finder (fontconfig on Linux, the page's own files on the web): the file of the family nearest to
// the weight and slant, in font->file and font->family. With acceptAny, whatever family answers for the
// name; else only a file of that very family.
bool MatchFamily(const char* family, bool bold, bool italic, bool acceptAny, Font* font);
// Whether matching a font costs a transfer (the web page fetches each file the first time): then the
// default font is realised only once something is drawn or measured with it.
bool MatchingFetchesFiles();

// Realises the font if it is not yet: matches the face and sizes it, or, when no font file can be
// had, takes the built-in fixed font (saying so once on stderr). Returns font->usable.
bool RealiseFont(Font* font);

// The glyph of a byte of a usable font, hinted and drawn on its first use. That allocates nothing from
// the heap (FreeType works in memory, and the masks in room, set aside at realisation), so that text
// in a frame costs no allocation while start-up hints no glyph that is never used.
const Glyph& GlyphOf(Font* font, uint8_t byte);

// The Unicode character of a Windows-1252 byte.
uint32_t UnicodeOfWindows1252(uint8_t byte);

// The object behind a handle, or null when the handle is not a live GDI object of this stand-in.
GdiObject* LookUpObject(const void* handle);

// The font a device context draws with: the selected one if it is still alive, else the default font.
Font* FontOf(const void* selected);

}  // namespace host
