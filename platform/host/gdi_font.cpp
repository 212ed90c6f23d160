// Host stand-in for GDI fonts: face names to font families (whose files the font finder gives: fontconfig,
// or the web page's own), GDI's cell size, monochrome glyphs hinted and cached as they are first used
// (FreeType).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/fixed_font.h"
#include "platform/host/gdi_font.h"

namespace host {

// FreeType's memory for one font: one block set aside when the font is realised and handed out in
// order, so that hinting a glyph later, in a frame, takes nothing from the heap. A freed block is
// given back only when it was the last one handed out; past the end of the block the heap serves.
struct Arena {
  uint8_t* base = nullptr;
  size_t size = 0, used = 0, last = 0;

  bool Holds(const void* block) const { return block >= base && block < base + size; }
  void* Take(size_t bytes) {
    bytes = (bytes + 15) & ~(size_t)15;
    if (size - used < bytes) return malloc(bytes);
    last = used;
    used += bytes;
    return base + last;
  }
  void Give(void* block) {
    if (!Holds(block))
      free(block);
    else if (block == base + last)
      used = last;
  }
  void* Resize(void* block, size_t from, size_t to) {
    if (!Holds(block)) return realloc(block, to);
    size_t rounded = (to + 15) & ~(size_t)15;
    if (block == base + last && size - last >= rounded) {
      used = last + rounded;
      return block;
    }
    void* moved = Take(to);
    if (moved) memcpy(moved, block, std::min(from, to));
    return moved;
  }
};

// A realised font's FreeType side: its own library working in the arena, the face over the mapped
// font file, and room for one glyph's bitmap.
struct FontFace {
  Arena arena;
  FT_MemoryRec_ memory = {};
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  void* file = MAP_FAILED;
  size_t fileSize = 0;
  std::vector<uint8_t> scratch;
  ~FontFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_Library(library);
    if (file != MAP_FAILED) munmap(file, fileSize);
    free(arena.base);
  }
};

namespace {

// Windows face names and the families that stand for them, best first. The families are named
// explicitly because fontconfig's answer for a bare Windows name changes as font packages come and go;
// the last entry of each list is a generic name whose answer is taken whatever family it is.
struct FaceEntry {
  const char* face;
  const char* families[4];
  bool heavy;  // the face is a heavy design: its stand-in is always the bold file
};
const FaceEntry kFaces[] = {
    {"Arial", {"Liberation Sans", "Arimo", "sans-serif"}, false},
    {"Times", {"Liberation Serif", "Tinos", "serif"}, false},
    {"Times New Roman", {"Liberation Serif", "Tinos", "serif"}, false},
    {"Courier New", {"Liberation Mono", "Cousine", "monospace"}, false},
    {"Courier", {"Liberation Mono", "Cousine", "monospace"}, false},
    {"Comic Sans MS", {"Comic Neue", "sans-serif"}, false},
    {"Impact", {"Liberation Sans Narrow", "DejaVu Sans Condensed", "sans-serif"}, true},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "sans-serif"}, false},
    {"MS Shell Dlg", {"Liberation Sans", "DejaVu Sans", "sans-serif"}, false},
    {"System", {"Liberation Sans", "DejaVu Sans", "sans-serif"}, false},
};

// Heights far beyond any the system asks for would cache glyphs of many megabytes; GDI fonts are
// capped here instead.
constexpr int kMaxCellHeight = 400;

// GDI's size when the height is 0.
constexpr int kDefaultCellHeight = 16;

bool FindFile(Font* font) {
  bool bold = font->weight >= 600;  // FW_SEMIBOLD and above take the bold file, as GDI does
  const FaceEntry* entry = nullptr;
  for (const FaceEntry& e : kFaces) {
    if (strcasecmp(e.face, font->face.c_str()) == 0) entry = &e;
  }
  if (!entry) {
    // A face outside the table: fontconfig's answer for the name itself, as a font mapper would give.
    return MatchFamily(font->face.empty() ? "sans-serif" : font->face.c_str(), bold, font->italic, true, font);
  }
  if (entry->heavy) bold = true;
  for (int i = 0; i < 4 && entry->families[i]; i++) {
    bool last = i == 3 || !entry->families[i + 1];
    if (MatchFamily(entry->families[i], bold, font->italic, last, font)) return true;
  }
  return false;
}

// Rounds p * units / unitsPerEm to whole pixels.
long RoundedScale(long p, long units, long unitsPerEm) { return (2 * p * units + unitsPerEm) / (2 * unitsPerEm); }

bool SizeFace(FT_Face face, Font* font) {
  long unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  long winAscent = face->ascender;
  long winDescent = -face->descender;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    winAscent = os2->usWinAscent;
    winDescent = os2->usWinDescent;
  }
  long cell = winAscent + winDescent;
  if (cell <= 0) cell = unitsPerEm;

  long p;
  if (font->height < 0) {
    // A negative height asks for the character height, the em, in pixels.
    p = std::min<long>(-static_cast<long>(font->height), kMaxCellHeight);
  } else {
    // A positive height is the cell height: the largest em whose rounded Windows cell still fits it.
    long wanted = font->height == 0 ? kDefaultCellHeight : std::min(font->height, kMaxCellHeight);
    p = 1;
    while (RoundedScale(p + 1, cell, unitsPerEm) <= wanted) p++;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(p)) != 0) return false;
  FT_Fixed scale = face->size->metrics.y_scale;
  font->pixelsPerEm = static_cast<int>(p);
  font->ascent = static_cast<int>((FT_MulFix(winAscent, scale) + 32) >> 6);
  font->descent = static_cast<int>((FT_MulFix(winDescent, scale) + 32) >> 6);
  return true;
}

// Enough for the face, its size, the hinting and the largest glyphs of the fonts the system uses;
// anything beyond comes from the heap.
constexpr size_t kArenaSize = 1u << 20;

void* ArenaTake(FT_Memory memory, long bytes) { return static_cast<Arena*>(memory->user)->Take((size_t)bytes); }
void ArenaGive(FT_Memory memory, void* block) { static_cast<Arena*>(memory->user)->Give(block); }
void* ArenaResize(FT_Memory memory, long from, long to, void* block) {
  return static_cast<Arena*>(memory->user)->Resize(block, (size_t)from, (size_t)to);
}

// A FreeType library of the font's own, in its arena.
bool StartLibrary(FontFace* f) {
  f->arena.base = static_cast<uint8_t*>(malloc(kArenaSize));
  if (!f->arena.base) return false;
  f->arena.size = kArenaSize;
  f->memory = {&f->arena, ArenaTake, ArenaGive, ArenaResize};
  if (FT_New_Library(&f->memory, &f->library) != 0) return false;
  FT_Add_Default_Modules(f->library);
  FT_Set_Default_Properties(f->library);
  // Pinned here, after FreeType has read FREETYPE_PROPERTIES, so that the environment cannot change
  // the hinted advances and with them every text measurement.
  FT_UInt version = TT_INTERPRETER_VERSION_40;
  FT_Property_Set(f->library, "truetype", "interpreter-version", &version);
  return true;
}

// The font file mapped into memory, so that loading a glyph later reads no file.
bool OpenFace(FontFace* f, const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    f->fileSize = (size_t)info.st_size;
    f->file = mmap(nullptr, f->fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  return f->file != MAP_FAILED &&
         FT_New_Memory_Face(f->library, static_cast<const FT_Byte*>(f->file), (FT_Long)f->fileSize, 0, &f->face) == 0;
}

// Sets aside a mask of width x rows for the glyph, within the room reserved at realisation.
void PlaceMask(Font* font, Glyph& g, int width, int rows) {
  g.width = width;
  g.rows = rows;
  g.stride = (g.width + 7) & ~7;
  g.offset = font->masks.size();
  font->masks.resize(g.offset + static_cast<size_t>(g.stride) * g.rows, 0x00);
}

// Turns a monochrome bitmap into the glyph's mask.
void CopyMask(const uint8_t* bits, int pitch, Font* font, const Glyph& g) {
  for (int r = 0; r < g.rows; r++) {
    const uint8_t* in = bits + static_cast<ptrdiff_t>(r) * pitch;
    uint8_t* out = font->masks.data() + g.offset + static_cast<size_t>(r) * g.stride;
    for (int c = 0; c < g.width; c++) out[c] = (in[c >> 3] & (0x80 >> (c & 7))) ? 0xFF : 0x00;
  }
}

// Loads, hints and renders in monochrome the glyph of one byte value.
void LoadGlyph(Font* font, uint8_t byte, Glyph& g) {
  FontFace* f = font->realisation;
  FT_UInt index = FT_Get_Char_Index(f->face, UnicodeOfWindows1252(byte));
  // No kerning and no ligatures: every byte is its own glyph, placed by its own advance.
  if (FT_Load_Glyph(f->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return;
  FT_GlyphSlot slot = f->face->glyph;
  g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
    // A glyph of a bitmap strike is taken as FreeType renders it.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO ||
        slot->bitmap.width == 0 || slot->bitmap.rows == 0)
      return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    PlaceMask(font, g, static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows));
    CopyMask(slot->bitmap.buffer, slot->bitmap.pitch, font, g);
    return;
  }
  // The hinted outline scan-converted in monochrome over its whole pixel box, rounded outwards.
  // (FreeType's own monochrome rendering rounds the box to the nearest pixel and so trims the
  // drop-out pixels that GDI keeps at a glyph's edges.)
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  FT_Pos x0 = box.xMin & -64, y0 = box.yMin & -64;
  FT_Pos x1 = (box.xMax + 63) & -64, y1 = (box.yMax + 63) & -64;
  if (x1 <= x0 || y1 <= y0) return;
  FT_Outline_Translate(&slot->outline, -x0, -y0);
  g.left = static_cast<int32_t>(x0 >> 6);
  g.top = static_cast<int32_t>(y1 >> 6);
  PlaceMask(font, g, static_cast<int>((x1 - x0) >> 6), static_cast<int>((y1 - y0) >> 6));
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.width = static_cast<unsigned>(g.width);
  bitmap.rows = static_cast<unsigned>(g.rows);
  bitmap.pitch = (g.width + 7) / 8;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  size_t bytes = static_cast<size_t>(bitmap.pitch) * g.rows;
  if (f->scratch.size() < bytes) f->scratch.resize(bytes);
  memset(f->scratch.data(), 0, bytes);
  bitmap.buffer = f->scratch.data();
  if (FT_Outline_Get_Bitmap(f->library, &slot->outline, &bitmap) == 0) CopyMask(bitmap.buffer, bitmap.pitch, font, g);
}

// The room every glyph's mask and bitmap may take, from the face's bounding box at this size, with
// a pixel of hinting either way; set aside now so that caching a glyph in a frame reallocates nothing.
void ReserveRoom(Font* font) {
  FT_Face face = font->realisation->face;
  FT_Fixed xs = face->size->metrics.x_scale, ys = face->size->metrics.y_scale;
  long width = ((FT_MulFix(face->bbox.xMax - face->bbox.xMin, xs) + 63) >> 6) + 3;
  long rows = ((FT_MulFix(face->bbox.yMax - face->bbox.yMin, ys) + 63) >> 6) + 3;
  font->masks.reserve(256 * (size_t)((width + 7) & ~7L) * (size_t)rows);
  font->realisation->scratch.resize((size_t)((width + 7) / 8) * (size_t)rows);
  // Left of the pen no glyph reaches further than the box does (a pixel more for hinting).
  font->minLeft = std::min(0, static_cast<int>(FT_MulFix(face->bbox.xMin, xs) >> 6) - 1);
}

// Without any font file the text is still drawn: in the built-in fixed font, bold for a bold request,
// enlarged by whole pixels to the nearest cell that fits the height asked for (a banner of 50 rows
// then shows letters of 39, not of 13).
void RealiseFixed(Font* font) {
  static bool told = false;
  if (!told) {
    told = true;
    fprintf(stderr, "host: no font file can be had: text is drawn in the built-in fixed font\n");
  }
  const FixedFont& fixed = font->weight >= 600 ? kFixedFontBold : kFixedFont;
  int wanted = font->height == 0 ? kDefaultCellHeight : std::min(std::abs(font->height), kMaxCellHeight);
  int scale = std::max(1, wanted / fixed.height);
  font->fixed = &fixed;
  font->fixedScale = scale;
  font->family = "built-in fixed";
  font->pixelsPerEm = fixed.height * scale;
  font->ascent = fixed.ascent * scale;
  font->descent = (fixed.height - fixed.ascent) * scale;
  font->minLeft = 0;
  int stride = (fixed.width * scale + 7) & ~7;
  font->masks.reserve(256 * (size_t)stride * (size_t)(fixed.height * scale));
  font->usable = true;
}

// A glyph of the built-in font: its cell, each pixel enlarged to a square of the font's scale.
void LoadFixedGlyph(Font* font, uint8_t byte, Glyph& g) {
  const FixedFont& fixed = *font->fixed;
  int scale = font->fixedScale;
  g.advance = fixed.width * scale;
  bool ink = false;
  for (int r = 0; r < fixed.height; r++) ink = ink || fixed.rows[byte][r] != 0;
  if (!ink) return;
  g.left = 0;
  g.top = fixed.ascent * scale;
  PlaceMask(font, g, fixed.width * scale, fixed.height * scale);
  for (int r = 0; r < g.rows; r++) {
    uint8_t bits = fixed.rows[byte][r / scale];
    uint8_t* out = font->masks.data() + g.offset + static_cast<size_t>(r) * g.stride;
    for (int c = 0; c < g.width; c++) out[c] = (bits & (0x80 >> (c / scale))) ? 0xFF : 0x00;
  }
}

}  // namespace

uint32_t UnicodeOfWindows1252(uint8_t byte) {
  // 0x80 to 0x9F differ from Latin-1; the five codes Windows-1252 leaves free map to themselves.
  static const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

bool RealiseFont(Font* font) {
  if (font->realised) return font->usable;
  font->realised = true;
  font->usable = false;
  FontFace* f = nullptr;
  if (FindFile(font)) {
    f = new FontFace;
    if (!StartLibrary(f) || !OpenFace(f, font->file) || FT_Select_Charmap(f->face, FT_ENCODING_UNICODE) != 0 ||
        !SizeFace(f->face, font)) {
      delete f;
      f = nullptr;
    }
  }
  if (!f) {
    RealiseFixed(font);
    return true;
  }
  font->realisation = f;
  ReserveRoom(font);
  font->usable = true;
  return true;
}

Font::~Font() { delete realisation; }

const Glyph& GlyphOf(Font* font, uint8_t byte) {
  Glyph& g = font->glyphs[byte];
  if (!g.loaded && font->usable) {
    g.loaded = true;
    if (font->fixed)
      LoadFixedGlyph(font, byte, g);
    else
      LoadGlyph(font, byte, g);
  }
  return g;
}

}  // namespace host
