// Host stand-in for GDI fonts: face names to font families, GDI's cell size, cached monochrome glyphs
// (FreeType). Where a family's file comes from is the font finder's (fontconfig, or the files of the page).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <strings.h>

#include <algorithm>

#include "platform/host/gdi_font.h"

namespace host {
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

FT_Library g_library = nullptr;
bool g_libraryTried = false;

FT_Library Library() {
  if (!g_libraryTried) {
    g_libraryTried = true;
    if (FT_Init_FreeType(&g_library) != 0) {
      g_library = nullptr;
    } else {
      // Pinned here, after FreeType has read FREETYPE_PROPERTIES, so that the environment cannot change
      // the hinted advances and with them every text measurement.
      FT_UInt version = TT_INTERPRETER_VERSION_40;
      FT_Property_Set(g_library, "truetype", "interpreter-version", &version);
    }
  }
  return g_library;
}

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

// The hinted outline scan-converted in monochrome over its whole pixel box, rounded outwards. (FreeType's
// own monochrome rendering rounds the box to the nearest pixel and so trims the drop-out pixels that GDI
// keeps at a glyph's edges.) Glyphs without an outline are rendered by FreeType as they come.
bool RenderMono(FT_Library library, FT_GlyphSlot slot, std::vector<uint8_t>* scratch, FT_Bitmap* bitmap, int* left,
                int* top) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      return false;
    }
    *bitmap = slot->bitmap;
    *left = slot->bitmap_left;
    *top = slot->bitmap_top;
    return true;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  FT_Pos x0 = box.xMin & -64, y0 = box.yMin & -64;
  FT_Pos x1 = (box.xMax + 63) & -64, y1 = (box.yMax + 63) & -64;
  if (x1 <= x0 || y1 <= y0) return false;
  FT_Outline_Translate(&slot->outline, -x0, -y0);
  FT_Bitmap_Init(bitmap);
  bitmap->width = static_cast<unsigned>((x1 - x0) >> 6);
  bitmap->rows = static_cast<unsigned>((y1 - y0) >> 6);
  bitmap->pitch = static_cast<int>((bitmap->width + 7) / 8);
  bitmap->pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap->num_grays = 2;
  scratch->assign(static_cast<size_t>(bitmap->pitch) * bitmap->rows, 0);
  bitmap->buffer = scratch->data();
  if (FT_Outline_Get_Bitmap(library, &slot->outline, bitmap) != 0) return false;
  *left = static_cast<int>(x0 >> 6);
  *top = static_cast<int>(y1 >> 6);
  return true;
}

// Loads, hints and renders in monochrome the glyph of every byte value, and keeps the bitmaps.
void CacheGlyphs(FT_Library library, FT_Face face, Font* font) {
  font->masks.clear();
  font->minLeft = 0;
  std::vector<uint8_t> scratch;
  for (int byte = 0; byte < 256; byte++) {
    Glyph& g = font->glyphs[byte];
    g = Glyph();
    FT_UInt index = FT_Get_Char_Index(face, UnicodeOfWindows1252(static_cast<uint8_t>(byte)));
    // No kerning and no ligatures: every byte is its own glyph, placed by its own advance.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    FT_Bitmap bitmap;
    int left = 0, top = 0;
    if (!RenderMono(library, slot, &scratch, &bitmap, &left, &top) || bitmap.width == 0 || bitmap.rows == 0) {
      continue;
    }
    g.left = left;
    g.top = top;
    g.width = static_cast<int32_t>(bitmap.width);
    g.rows = static_cast<int32_t>(bitmap.rows);
    g.stride = (g.width + 7) & ~7;
    g.offset = font->masks.size();
    font->masks.resize(g.offset + static_cast<size_t>(g.stride) * g.rows, 0x00);
    for (int r = 0; r < g.rows; r++) {
      const uint8_t* in = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      uint8_t* out = font->masks.data() + g.offset + static_cast<size_t>(r) * g.stride;
      for (int c = 0; c < g.width; c++) out[c] = (in[c >> 3] & (0x80 >> (c & 7))) ? 0xFF : 0x00;
    }
    font->minLeft = std::min(font->minLeft, g.left);
  }
  font->masks.shrink_to_fit();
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
  FT_Library library = Library();
  if (!library || !FindFile(font)) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, font->file.c_str(), 0, &face) != 0) return false;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && SizeFace(face, font)) {
    CacheGlyphs(library, face, font);
    font->usable = true;
  }
  // Every glyph is cached, so the face is not needed any more.
  FT_Done_Face(face);
  return font->usable;
}

}  // namespace host
