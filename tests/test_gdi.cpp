// The host GDI stand-in's text: cell sizes and baselines measured on Wine's GDI, extents against drawn
// advances, the pixels it may write, clipping, colours, font files and the default font.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/dc.h"
#include "platform/host/font_files.h"
#include "platform/host/gdi_font.h"
#include "platform/win32.h"
#include "tests/support/process.h"

namespace {

constexpr BYTE kGuard = 0xA5;
constexpr BYTE kClear = 0x5A;
constexpr BYTE kInk = 7;

// Palette entry i is a distinct colour; entry kInk is the text colour the tests ask for.
std::vector<PALETTEENTRY> DistinctPalette() {
  std::vector<PALETTEENTRY> palette(256);
  for (int i = 0; i < 256; i++) {
    palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x55), static_cast<BYTE>(255 - i), 0};
  }
  return palette;
}

COLORREF ColorOf(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// An 8-bit surface inside a larger buffer: guard rows above and below and guard columns past each row's
// end (the pitch is wider than the surface), so that any write outside the surface shows.
struct Surface {
  static constexpr int kMargin = 8;
  int width, height, pitch;
  std::vector<BYTE> buffer;
  std::vector<PALETTEENTRY> palette = DistinctPalette();
  host::DeviceContext dc;

  Surface(int w, int h)
      : width(w), height(h), pitch(w + 13), buffer(static_cast<size_t>(pitch) * (h + 2 * kMargin), kGuard) {
    for (int y = 0; y < h; y++) memset(Row(y), kClear, w);
    dc.pixels = Row(0);
    dc.pitch = pitch;
    dc.width = w;
    dc.height = h;
    dc.palette = palette.data();
    SetBkMode(Handle(), TRANSPARENT);
    SetTextColor(Handle(), ColorOf(palette[kInk]));
  }
  HDC Handle() { return host::ToHandle(&dc); }
  BYTE* Row(int y) { return buffer.data() + static_cast<size_t>(y + kMargin) * pitch; }
  BYTE At(int x, int y) { return Row(y)[x]; }
  bool GuardsIntact() {
    for (int y = -kMargin; y < height + kMargin; y++) {
      for (int x = 0; x < pitch; x++) {
        bool inside = y >= 0 && y < height && x < width;
        if (!inside && Row(y)[x] != kGuard) return false;
      }
    }
    return true;
  }
  int CountOf(BYTE index) {
    int n = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) n += At(x, y) == index;
    return n;
  }
  std::vector<BYTE> Pixels() {
    std::vector<BYTE> out;
    for (int y = 0; y < height; y++) out.insert(out.end(), Row(y), Row(y) + width);
    return out;
  }
  void Draw(int x, int y, const std::string& text) {
    ASSERT_TRUE(TextOutA(Handle(), x, y, text.data(), static_cast<int>(text.size())));
  }
  SIZE Extent(const std::string& text) {
    SIZE size = {-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(Handle(), text.data(), static_cast<int>(text.size()), &size));
    return size;
  }
  // The rows that hold ink, first and last; -1 when there is none.
  std::pair<int, int> InkRows() {
    int first = -1, last = -1;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (At(x, y) == kInk) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
  int LastInkColumn() {
    int last = -1;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (At(x, y) == kInk) last = std::max(last, x);
    return last;
  }
};

// A font that is deleted at the end of the scope.
struct ScopedFont {
  HFONT font;
  ScopedFont(const char* face, int height, int weight = FW_NORMAL, int italic = 0)
      : font(CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, VARIABLE_PITCH, face)) {}
  ~ScopedFont() { DeleteObject(font); }
  const host::Font* Internals() const { return reinterpret_cast<const host::Font*>(font); }
};

std::string AllCharacters() {
  std::string text;
  for (int c = 0x20; c < 0x100; c++) text += static_cast<char>(c);
  return text;
}

// Cell heights and ascents as Wine's GDI gives them for these requests on the same font files.
struct CellCase {
  const char* face;
  int height;
  int weight;
  int italic;
  int cell;
  int ascent;
};
const CellCase kCellCases[] = {
    {"Arial", 50, FW_NORMAL, 0, 51, 41},
    {"Arial", 12, FW_BOLD, 1, 12, 10},
    {"Arial", 100, FW_NORMAL, 0, 100, 81},
    {"Times", 50, FW_NORMAL, 0, 50, 40},
    {"Times", 100, FW_BOLD, 0, 99, 80},
    {"Courier New", 50, FW_NORMAL, 1, 50, 37},
    {"Courier New", 100, FW_NORMAL, 0, 99, 73},
    {"Comic Sans MS", 50, FW_BOLD, 0, 50, 37},
    {"Comic Sans MS", 100, FW_NORMAL, 1, 100, 74},
    {"Impact", 20, FW_NORMAL, 0, 21, 17},
    {"Impact", 50, FW_BOLD, 1, 50, 41},
    // Height 0 is GDI's default size; a negative height asks for the em; 3 rounds up to a 4-row cell.
    {"Arial", 0, FW_NORMAL, 0, 16, 13},
    {"Arial", -11, FW_NORMAL, 0, 12, 10},
    {"Arial", -45, FW_NORMAL, 0, 51, 41},
    {"Arial", 3, FW_NORMAL, 0, 4, 3},
    {"Arial", 255, FW_NORMAL, 0, 254, 206},
    {"MS Sans Serif", -11, FW_NORMAL, 0, 12, 10},
};

TEST(GdiText, CellHeightAndBaselineAreGdis) {
  for (const CellCase& c : kCellCases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    Surface s(200, 320);
    ScopedFont font(c.face, c.height, c.weight, c.italic);
    ASSERT_NE(font.font, nullptr);
    SelectObject(s.Handle(), font.font);
    EXPECT_EQ(s.Extent("H").cy, c.cell);
    // H stands on the baseline, which is y + ascent: its last row of ink is the one above.
    s.Draw(3, 7, "H");
    EXPECT_EQ(s.InkRows().second, 7 + c.ascent - 1);
  }
}

// Drawings that Wine's GDI made of this text at (6, 5) on a 2400 x 128 surface from the same font files:
// the number of ink pixels and an FNV-1a hash of the ink mask, row by row. They hold the glyphs'
// edge and drop-out pixels, which a renderer that trims the glyph box to the nearest pixel loses.
TEST(GdiText, DrawsAsWineDoesFromTheSameFiles) {
  const std::string text = "Quillbrook: jumpy fox, 0123! \xC4\xC0\xC7\xE9\x80\xDF \x93Wq\x94 ~";
  struct Case {
    const char* face;
    int height, weight, italic;
    int ink;
    uint64_t hash;
  };
  const Case cases[] = {{"Arial", 50, FW_BOLD, 1, 11414, 1609702687278368111ull},
                        {"Comic Sans MS", 12, FW_NORMAL, 0, 333, 5229664547656928848ull},
                        {"Comic Sans MS", 20, FW_NORMAL, 1, 633, 11676092856962510430ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    ScopedFont font(c.face, c.height, c.weight, c.italic);
    Surface s(2400, 128);
    SelectObject(s.Handle(), font.font);
    s.Draw(6, 5, text);
    uint64_t hash = 1469598103934665603ull;
    for (BYTE b : s.Pixels()) hash = (hash ^ (b == kInk ? 1 : 0)) * 1099511628211ull;
    EXPECT_EQ(s.CountOf(kInk), c.ink);
    EXPECT_EQ(hash, c.hash);
  }
}

TEST(GdiText, ExtentIsTheAdvanceTheTextIsDrawnWith) {
  struct Case {
    const char* face;
    int height;
    int italic;
    std::string first, second;  // pairs that kerning or ligatures would change
  };
  const Case cases[] = {{"Arial", 50, 0, "A", "V"},
                        {"Times", 20, 1, "T", "o"},
                        {"Comic Sans MS", 12, 0, "f", "i"},
                        {"Impact", 100, 0, "W", "a"},
                        {"Courier New", 12, 1, "Quill", "brook!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    ScopedFont font(c.face, c.height, FW_NORMAL, c.italic);
    Surface whole(400, 120), pieces(400, 120);
    SelectObject(whole.Handle(), font.font);
    SelectObject(pieces.Handle(), font.font);
    SIZE first = pieces.Extent(c.first), second = pieces.Extent(c.second), both = whole.Extent(c.first + c.second);
    EXPECT_EQ(both.cx, first.cx + second.cx);
    whole.Draw(10, 4, c.first + c.second);
    pieces.Draw(10, 4, c.first);
    pieces.Draw(10 + first.cx, 4, c.second);
    EXPECT_EQ(whole.Pixels(), pieces.Pixels());
  }
}

TEST(GdiText, WritesOnlyTheTextIndexAndStaysInsideTheSurface) {
  for (const char* face : {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"}) {
    SCOPED_TRACE(face);
    Surface s(640, 60);
    ScopedFont font(face, 50, FW_BOLD, 1);
    SelectObject(s.Handle(), font.font);
    std::string text = AllCharacters();
    s.Draw(-2000, 4, text);  // a stretch from the middle of the text covers the whole width
    s.Draw(2, 4, text);
    EXPECT_GT(s.CountOf(kInk), 1000);
    EXPECT_EQ(s.CountOf(kInk) + s.CountOf(kClear), 640 * 60);
    EXPECT_TRUE(s.GuardsIntact());
  }
}

TEST(GdiText, ClippedTextIsTheWindowOfTheWholeText) {
  // Italic letters with overhangs to both sides, so that partly visible glyphs are cut at the edges.
  const std::string text = "fjord Wyvern jif";
  struct Position {
    int x, y;
  };
  const Position positions[] = {{-30, 0},   {-1, 3},   {-400, 2},  {150, 0}, {190, 5}, {5, -20}, {5, 30},
                                {-17, -13}, {170, 35}, {-2000, 0}, {300, 0}, {5, -60}, {5, 40}};
  constexpr int kWidth = 200, kHeight = 40, kOffset = 700;
  ScopedFont font("Times", 50, FW_NORMAL, 1);
  for (const Position& p : positions) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    Surface small(kWidth, kHeight), large(kWidth + 2 * kOffset, kHeight + 2 * 100);
    SelectObject(small.Handle(), font.font);
    SelectObject(large.Handle(), font.font);
    small.Draw(p.x, p.y, text);
    large.Draw(p.x + kOffset, p.y + 100, text);
    for (int y = 0; y < kHeight; y++) {
      ASSERT_EQ(0, memcmp(small.Row(y), large.Row(y + 100) + kOffset, kWidth)) << "row " << y;
    }
    EXPECT_TRUE(small.GuardsIntact());
  }
}

TEST(GdiText, PositionsFarOutsideDrawNothing) {
  ScopedFont font("Arial", 50);
  const int positions[][2] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MIN}, {0, INT_MAX}, {INT_MAX - 5, INT_MAX - 5}};
  for (const auto& p : positions) {
    Surface s(100, 60);
    SelectObject(s.Handle(), font.font);
    s.Draw(p[0], p[1], AllCharacters());
    EXPECT_EQ(s.CountOf(kInk), 0);
    EXPECT_TRUE(s.GuardsIntact());
  }
}

TEST(GdiText, IsClippedToTheRowsOfItsCell) {
  // At 12 rows, A-grave reaches a row above Arial's cell, and cedilla letters reach below it.
  ScopedFont font("Arial", 12);
  Surface s(100, 30);
  SelectObject(s.Handle(), font.font);
  s.Draw(4, 9, "\xC0\xC7\xE7");
  EXPECT_EQ(s.InkRows(), std::make_pair(9, 9 + 12 - 1));
  for (const char* face : {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"}) {
    for (int height : {12, 20, 50}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
      ScopedFont each(face, height, FW_BOLD, 1);
      Surface all(640, 100);
      SelectObject(all.Handle(), each.font);
      int cell = all.Extent("x").cy;
      std::string text = AllCharacters();
      for (int x = 0; x > -all.Extent(text).cx; x -= 640) all.Draw(x, 20, text);
      auto rows = all.InkRows();
      EXPECT_GE(rows.first, 20);
      EXPECT_LE(rows.second, 20 + cell - 1);
    }
  }
}

TEST(GdiText, ItalicOverhangIsDrawn) {
  ScopedFont font("Times", 50, FW_NORMAL, 1);
  Surface s(200, 60);
  SelectObject(s.Handle(), font.font);
  s.Draw(10, 0, "f");
  EXPECT_GE(s.LastInkColumn(), 10 + s.Extent("f").cx);
}

TEST(GdiText, TextColorIsTheNearestPaletteEntryLowestIndexOnTies) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, PALETTEENTRY>> entries;  // over a palette of white
    COLORREF color;
    int expected;
  };
  const Case cases[] = {
      {"equal distances", {{10, {100, 0, 0, 0}}, {20, {120, 0, 0, 0}}}, RGB(110, 0, 0), 10},
      {"equal entries", {{40, {9, 9, 9, 0}}, {30, {9, 9, 9, 0}}}, RGB(0, 0, 0), 30},
      {"exact beats near, whatever the index", {{3, {10, 10, 11, 0}}, {200, {10, 10, 10, 0}}}, RGB(10, 10, 10), 200},
      {"squared distance", {{5, {0, 0, 30, 0}}, {6, {20, 20, 0, 0}}}, RGB(0, 0, 0), 6},
      {"white ties go to entry 0", {}, RGB(250, 250, 250), 0},
  };
  ScopedFont font("Arial", 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(60, 50);
    for (auto& e : s.palette) e = {255, 255, 255, 0};
    for (const auto& entry : c.entries) s.palette[entry.first] = entry.second;
    SelectObject(s.Handle(), font.font);
    SetTextColor(s.Handle(), c.color);
    s.Draw(5, 2, "I");
    int found = -1;
    for (int y = 0; y < 50 && found < 0; y++)
      for (int x = 0; x < 60; x++)
        if (s.At(x, y) != kClear) found = s.At(x, y);
    EXPECT_EQ(found, c.expected);
  }
}

TEST(GdiText, FacesMapToTheirFamiliesAndStylesToTheirFiles) {
  struct Case {
    const char* face;
    int weight;
    int italic;
    const char* family;
    const char* file;
  };
  const Case cases[] = {
      {"Arial", FW_NORMAL, 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
      {"Arial", FW_BOLD, 0, "Liberation Sans", "LiberationSans-Bold.ttf"},
      {"Arial", FW_NORMAL, 1, "Liberation Sans", "LiberationSans-Italic.ttf"},
      {"Arial", FW_BOLD, 1, "Liberation Sans", "LiberationSans-BoldItalic.ttf"},
      {"arial", 600, 0, "Liberation Sans", "LiberationSans-Bold.ttf"},
      {"Arial", 0, 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
      {"Times", FW_NORMAL, 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
      {"Times", FW_BOLD, 1, "Liberation Serif", "LiberationSerif-BoldItalic.ttf"},
      {"Courier New", FW_NORMAL, 1, "Liberation Mono", "LiberationMono-Italic.ttf"},
      {"Courier New", FW_BOLD, 0, "Liberation Mono", "LiberationMono-Bold.ttf"},
      {"Comic Sans MS", FW_NORMAL, 0, "Comic Neue", "ComicNeue-Regular.otf"},
      {"Comic Sans MS", FW_BOLD, 1, "Comic Neue", "ComicNeue-BoldItalic.otf"},
      {"Impact", FW_NORMAL, 0, "Liberation Sans Narrow", "LiberationSansNarrow-Bold.ttf"},
      {"Impact", FW_NORMAL, 1, "Liberation Sans Narrow", "LiberationSansNarrow-BoldItalic.ttf"},
      {"MS Sans Serif", FW_NORMAL, 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + " " + std::to_string(c.italic));
    ScopedFont font(c.face, 30, c.weight, c.italic);
    ASSERT_TRUE(font.Internals()->usable);
    EXPECT_EQ(font.Internals()->family, c.family);
    const std::string& file = font.Internals()->file;
    EXPECT_EQ(file.substr(file.find_last_of('/') + 1), c.file);
  }
  // A face outside the table still gives a usable font.
  ScopedFont unknown("No Such Face", 30);
  EXPECT_TRUE(unknown.Internals()->usable);
}

// The web page's font files are the very files fontconfig chooses here, so both builds draw the same.
TEST(GdiText, PageFontFilesAreFontconfigsChoices) {
  for (size_t i = 0; i < host::kFontFileCount; i++) {
    const host::FontFile& f = host::kFontFiles[i];
    SCOPED_TRACE(f.path);
    host::Font font;
    ASSERT_TRUE(host::MatchFamily(f.family, f.bold, f.italic, false, &font));
    EXPECT_EQ(font.file, std::string("/usr/share/fonts/") + f.path);
  }
}

TEST(GdiText, WeightAndItalicChangeTheDrawing) {
  std::vector<std::vector<BYTE>> drawings;
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    for (int italic : {0, 1}) {
      ScopedFont font("Arial", 30, weight, italic);
      Surface s(300, 40);
      SelectObject(s.Handle(), font.font);
      s.Draw(2, 2, "Quillbrook");
      for (const auto& earlier : drawings) EXPECT_NE(s.Pixels(), earlier);
      drawings.push_back(s.Pixels());
    }
  }
}

TEST(GdiText, BytesAreWindows1252) {
  ScopedFont font("Arial", 30);
  auto drawing = [&](const char* text) {
    Surface s(60, 40);
    SelectObject(s.Handle(), font.font);
    s.Draw(4, 2, text);
    return s.Pixels();
  };
  // 0x81 is undefined in Windows-1252 and draws the font's missing-glyph box; the others are letters
  // and signs of their own, not that box nor their Latin-1 control codes.
  std::vector<BYTE> missing = drawing("\x81");
  for (const char* text : {"\x80", "\x8C", "\x99", "\x9F", "\xC4"}) {
    SCOPED_TRACE(static_cast<int>(static_cast<BYTE>(text[0])));
    EXPECT_NE(drawing(text), missing);
  }
  EXPECT_NE(drawing("\xC4"), drawing("A"));
  EXPECT_EQ(drawing("\xC4"), drawing("\xC4"));
}

TEST(GdiText, DefaultFontIsTheSystemFont) {
  Surface plain(300, 40), stock(300, 40);
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(system, nullptr);
  // A context with no font selected answers its default font as the one selected before.
  EXPECT_EQ(SelectObject(stock.Handle(), system), system);
  plain.Draw(2, 2, "Quillbrook");
  stock.Draw(2, 2, "Quillbrook");
  EXPECT_GT(plain.CountOf(kInk), 0);
  EXPECT_EQ(plain.Pixels(), stock.Pixels());
  EXPECT_EQ(plain.Extent("Q").cy, 16);  // Windows' System font has a 16-row cell

  ScopedFont gui("MS Sans Serif", -11);
  HGDIOBJ guiStock = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(guiStock, nullptr);
  SelectObject(stock.Handle(), guiStock);
  EXPECT_EQ(stock.Extent("Q").cy, 12);
}

TEST(GdiText, SelectAndDeleteFollowTheHandles) {
  Surface s(300, 40), reference(300, 40);
  HFONT a = CreateFontA(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, "Arial");
  HFONT b = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, "Times");
  EXPECT_EQ(SelectObject(s.Handle(), a), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectObject(s.Handle(), b), a);
  EXPECT_EQ(SelectObject(s.Handle(), a), b);
  EXPECT_EQ(SelectObject(s.Handle(), GetStockObject(BLACK_BRUSH)), nullptr);  // not a font: refused
  EXPECT_EQ(SelectObject(s.Handle(), nullptr), nullptr);
  EXPECT_EQ(s.Extent("x").cy, 30);

  // A font deleted while still selected is not followed: the context draws in its default font.
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_FALSE(DeleteObject(a));
  s.Draw(2, 2, "Quillbrook");
  reference.Draw(2, 2, "Quillbrook");
  EXPECT_EQ(s.Pixels(), reference.Pixels());
  EXPECT_TRUE(DeleteObject(b));

  int local = 0;
  EXPECT_FALSE(DeleteObject(&local));
  EXPECT_FALSE(DeleteObject(nullptr));
  // Stock objects survive DeleteObject.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
  EXPECT_EQ(reference.Extent("x").cy, 16);
  EXPECT_EQ(GetStockObject(12345), nullptr);
}

TEST(GdiText, ModesAndBadArguments) {
  Surface s(100, 30);
  ScopedFont font("Arial", 20);
  SelectObject(s.Handle(), font.font);
  EXPECT_EQ(SetBkMode(s.Handle(), OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkMode(s.Handle(), 7), 0);
  EXPECT_EQ(SetBkMode(s.Handle(), TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(s.Handle(), RGB(1, 2, 3)), ColorOf(s.palette[kInk]));
  EXPECT_EQ(SetTextColor(nullptr, RGB(1, 2, 3)), CLR_INVALID);

  SIZE size = {-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32A(s.Handle(), "", 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 20);
  EXPECT_FALSE(GetTextExtentPoint32A(s.Handle(), "abc", 3, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32A(s.Handle(), "abc", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(s.Handle(), nullptr, 3, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "abc", 3, &size));
  EXPECT_FALSE(TextOutA(s.Handle(), 0, 0, "abc", -1));
  EXPECT_FALSE(TextOutA(s.Handle(), 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "abc", 3));
  EXPECT_TRUE(TextOutA(s.Handle(), 0, 0, nullptr, 0));
  EXPECT_EQ(s.CountOf(kClear), 100 * 30);
}

TEST(GdiText, OpaqueModeFillsTheCellWithWhite) {
  Surface s(200, 40);
  ScopedFont font("Arial", 20);
  SelectObject(s.Handle(), font.font);
  s.palette[250] = {255, 255, 255, 0};
  SetBkMode(s.Handle(), OPAQUE);
  SIZE size = s.Extent("Wq");
  s.Draw(-3, 5, "Wq");
  EXPECT_EQ(s.CountOf(250) + s.CountOf(kInk), (size.cx - 3) * size.cy);
  EXPECT_EQ(s.At(0, 5), 250);
  EXPECT_EQ(s.At(0, 4), kClear);
  EXPECT_EQ(s.At(size.cx - 3, 5), kClear);
  EXPECT_TRUE(s.GuardsIntact());
}

// FreeType reads FREETYPE_PROPERTIES when it starts; the hinting, and with it the glyphs and advances, must
// not follow it. The test runs itself in a child process with the variable set and compares the child's
// extents and drawings with its own.
std::string TextFingerprint() {
  std::string line;
  for (const char* face : {"Arial", "Times", "Courier New", "Comic Sans MS", "Impact"}) {
    for (int height : {12, 20, 50}) {
      ScopedFont font(face, height);
      Surface measure(1, 1);
      SelectObject(measure.Handle(), font.font);
      SIZE extent = measure.Extent(AllCharacters());
      // Every character drawn: the text broken into lines of the surface's width, one under the other.
      int lines = extent.cx / 640 + 1;
      Surface s(640, lines * extent.cy);
      SelectObject(s.Handle(), font.font);
      for (int n = 0; n < lines; n++) s.Draw(-640 * n, n * extent.cy, AllCharacters());
      uint64_t hash = 1469598103934665603ull;
      for (BYTE b : s.Pixels()) hash = (hash ^ b) * 1099511628211ull;
      line += std::to_string(extent.cx) + ":" + std::to_string(hash) + " ";
    }
  }
  return line;
}

TEST(GdiText, HintingDoesNotFollowTheFreeTypeEnvironment) {
  if (getenv("QB_GDI_PRINT_EXTENTS")) {
    printf("text: %s\n", TextFingerprint().c_str());
    return;
  }
  testsupport::ProcessResult child =
      testsupport::RunProcess({"/proc/self/exe", "--gtest_filter=GdiText.HintingDoesNotFollowTheFreeTypeEnvironment"},
                              {"QB_GDI_PRINT_EXTENTS=1", "FREETYPE_PROPERTIES=truetype:interpreter-version=35"});
  ASSERT_TRUE(child.exited);
  ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
  EXPECT_NE(child.out.find("text: " + TextFingerprint() + "\n"), std::string::npos) << child.out;
}

}  // namespace
