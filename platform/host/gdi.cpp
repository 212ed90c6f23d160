// Host stand-in for GDI: stock objects, fonts in device contexts, text colour and mode, text extent and output.
#include <algorithm>

#include "platform/host/dc.h"
#include "platform/host/gdi_font.h"
#include "platform/host/host.h"
#include "platform/host/screen.h"

namespace host {
namespace {

// Every live object this stand-in has handed out, so that a stale or foreign handle is refused instead
// of followed.
std::vector<GdiObject*>& LiveObjects() {
  static std::vector<GdiObject*> objects;
  return objects;
}

Font* MakeFont(int height, int weight, bool italic, const char* face) {
  Font* font = new Font();
  font->height = height;
  // FW_DONTCARE (0) is the normal weight.
  font->weight = weight <= 0 ? 400 : weight;
  font->italic = italic;
  font->face = face ? face : "";
  LiveObjects().push_back(font);
  return font;
}

Font* StockFont(int object) {
  // The System font: a bold sans with a 16-row cell; DEFAULT_GUI_FONT: the dialogs' 8-point MS Sans Serif.
  static Font* system = nullptr;
  static Font* gui = nullptr;
  Font*& font = object == SYSTEM_FONT ? system : gui;
  if (!font) {
    font = object == SYSTEM_FONT ? MakeFont(16, 700, false, "System") : MakeFont(-11, 400, false, "MS Sans Serif");
    font->stock = true;
  }
  return font;
}

Brush* StockBlackBrush() {
  static Brush* brush = nullptr;
  if (!brush) {
    brush = new Brush(RGB(0, 0, 0));
    brush->stock = true;
    LiveObjects().push_back(brush);
  }
  return brush;
}

long long TextWidth(Font* font, const BYTE* text, int length) {
  long long width = 0;
  for (int i = 0; i < length; i++) width += GlyphOf(font, text[i]).advance;
  return width;
}

void FillRows(DeviceContext* dc, long long left, long long right, long long top, long long bottom, BYTE index) {
  left = std::max(left, 0LL);
  right = std::min<long long>(right, dc->width);
  top = std::max(top, 0LL);
  bottom = std::min<long long>(bottom, dc->height);
  NoteDrawn(dc, left, top, right, bottom);
  for (long long y = top; y < bottom && left < right; y++) {
    memset(dc->pixels + y * dc->pitch + left, index, static_cast<size_t>(right - left));
  }
}

// Sets the index where the mask is 0xFF, a byte at a time.
void BlendBytes(uint8_t* __restrict d, const uint8_t* __restrict m, long long n, BYTE index) {
  for (long long c = 0; c < n; c++) d[c] = static_cast<uint8_t>((d[c] & ~m[c]) | (index & m[c]));
}

// The same over whole 8-byte words; the mask's padding is 0x00, so the bytes it covers keep their value.
void BlendWords(uint8_t* d, const uint8_t* m, int words, uint64_t index8) {
  for (int w = 0; w < words; w++, d += 8, m += 8) {
    uint64_t dv, mv;
    memcpy(&dv, d, 8);
    memcpy(&mv, m, 8);
    dv = (dv & ~mv) | (index8 & mv);
    memcpy(d, &dv, 8);
  }
}

// Writes the colour index where the glyph's mask is set, within columns [0, width) and rows [top, bottom).
void DrawGlyph(DeviceContext* dc, const Font* font, const Glyph& g, long long x, long long y, long long top,
               long long bottom, BYTE index) {
  long long r0 = std::max(0LL, top - y);
  long long r1 = std::min<long long>(g.rows, bottom - y);
  if (r0 >= r1) return;
  const uint8_t* mask = font->masks.data() + g.offset + r0 * g.stride;
  uint8_t* row = dc->pixels + (y + r0) * dc->pitch + x;
  // Only the mask's set bytes change a pixel, and those lie within its width.
  NoteDrawn(dc, std::max(0LL, x), y + r0, std::min<long long>(x + g.width, dc->width), y + r1);
  if (x >= 0 && x + g.stride <= dc->width) {
    // Wholly inside, padding included: word by word.
    const uint64_t index8 = 0x0101010101010101ull * index;
    for (long long r = r0; r < r1; r++, mask += g.stride, row += dc->pitch) BlendWords(row, mask, g.stride / 8, index8);
    return;
  }
  long long c0 = std::max(0LL, -x);
  long long c1 = std::min<long long>(g.width, dc->width - x);
  if (c0 >= c1) return;
  for (long long r = r0; r < r1; r++, mask += g.stride, row += dc->pitch)
    BlendBytes(row + c0, mask + c0, c1 - c0, index);
}

}  // namespace

// The palette index nearest to a colour (squared distance in RGB); among equal distances the lowest
// index wins. Without a palette the context stands for the screen's system palette, black at 0 and
// white at 255.
BYTE NearestIndex(const PALETTEENTRY* palette, COLORREF color) {
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (!palette) return (r | g | b) ? 255 : 0;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; i++) {
    long dr = palette[i].peRed - r, dg = palette[i].peGreen - g, db = palette[i].peBlue - b;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<BYTE>(best);
}

GdiObject* LookUpObject(const void* handle) {
  if (!handle) return nullptr;
  for (GdiObject* object : LiveObjects()) {
    if (object == handle) return object;
  }
  return nullptr;
}

Font* FontOf(const void* selected) {
  GdiObject* object = LookUpObject(selected);
  if (object && object->kind == GdiKind::Font) return static_cast<Font*>(object);
  return StockFont(SYSTEM_FONT);
}

}  // namespace host

using host::DeviceContext;
using host::Font;
using host::GdiKind;
using host::GdiObject;

// A copy of width x height pixels from the source context at (sx, sy) to the destination at (x, y),
// clipped to both. Only a window's context is drawn onto (the windowed present, which shows on the
// desktop); SRCCOPY is the one operation.
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  DeviceContext* to = host::FromHandle(dest);
  DeviceContext* from = host::FromHandle(source);
  if (!to || !from || !from->pixels || !to->window || rop != SRCCOPY || width < 0 || height < 0) return FALSE;
  long long firstColumn = std::max({0LL, -(long long)x, -(long long)sx});
  long long lastColumn = std::min({(long long)width, (long long)from->width - sx, (long long)to->width - x});
  long long firstRow = std::max({0LL, -(long long)y, -(long long)sy});
  long long lastRow = std::min({(long long)height, (long long)from->height - sy, (long long)to->height - y});
  if (firstColumn >= lastColumn || firstRow >= lastRow) return TRUE;
  RECT client;
  if (!host::ClientRectOnScreen(to->window, &client)) return FALSE;
  RECT area = {(LONG)(client.left + x + firstColumn), (LONG)(client.top + y + firstRow),
               (LONG)(client.left + x + lastColumn), (LONG)(client.top + y + lastRow)};
  const BYTE* pixels = from->pixels + (size_t)(sy + firstRow) * from->pitch + (size_t)(sx + firstColumn);
  return host::PaintDesktop(area, pixels, from->pitch, from->palette) ? TRUE : FALSE;
}

// Only the refresh rate is asked for: the screen's, 0 when it is not known or there is no screen.
int WINAPI GetDeviceCaps(HDC, int index) {
  if (index != VREFRESH) return 0;
  host::Screen* screen = host::GetScreen();
  return screen ? screen->RefreshRate() : 0;
}

HGDIOBJ WINAPI GetStockObject(int object) {
  // The default font of every context is made with the first stock object (the saver window's brush
  // comes before any frame), so that a frame drawn without a font of its own allocates nothing. Where
  // that would fetch its file (the page), it waits for its first use instead: most shows draw only
  // with a font of their own.
  if (!host::MatchingFetchesFiles()) host::RealiseFont(host::StockFont(SYSTEM_FONT));
  switch (object) {
    case BLACK_BRUSH:
      return host::StockBlackBrush();
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return host::StockFont(object);
    default:
      return NULL;
  }
}

HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, LPCSTR face) {
  // Width, angles, underline, strike-out and the precisions are not used by the system; the font is
  // matched by face, height, weight and italic only. The match is made here, once, so that nothing
  // is loaded or allocated while text is drawn.
  Font* font = host::MakeFont(height, weight, italic != 0, face);
  host::RealiseFont(font);
  return reinterpret_cast<HFONT>(font);
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  GdiObject* object = host::LookUpObject(handle);
  if (!object) return FALSE;
  if (object->stock) return TRUE;
  auto& live = host::LiveObjects();
  live.erase(std::find(live.begin(), live.end(), object));
  delete object;
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
  DeviceContext* dc = host::FromHandle(handle);
  GdiObject* chosen = host::LookUpObject(object);
  // Only fonts have a place in these device contexts.
  if (!dc || !chosen || chosen->kind != GdiKind::Font) return NULL;
  HGDIOBJ previous = host::FontOf(dc->font);
  dc->font = object;
  return previous;
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF color) {
  DeviceContext* dc = host::FromHandle(handle);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

int WINAPI SetBkMode(HDC handle, int mode) {
  DeviceContext* dc = host::FromHandle(handle);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

BOOL WINAPI GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size) {
  DeviceContext* dc = host::FromHandle(handle);
  if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
  Font* font = host::FontOf(dc->font);
  if (!host::RealiseFont(font)) {
    size->cx = size->cy = 0;
    return FALSE;
  }
  long long width = host::TextWidth(font, reinterpret_cast<const BYTE*>(text), length);
  size->cx = static_cast<LONG>(std::min<long long>(width, 0x7FFFFFFF));
  size->cy = font->CellHeight();
  return TRUE;
}

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  DeviceContext* dc = host::FromHandle(handle);
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  Font* font = host::FontOf(dc->font);
  if (!host::RealiseFont(font)) return FALSE;
  // The screen's own context has no pixels here: the text is accepted and not shown.
  if (!dc->pixels || dc->width <= 0 || dc->height <= 0) return TRUE;

  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  BYTE index = host::NearestIndex(dc->palette, dc->textColor);
  // Text is clipped to the rows of its cell as well as to the surface.
  long long top = std::max<long long>(y, 0);
  long long bottom = std::min<long long>(static_cast<long long>(y) + font->CellHeight(), dc->height);
  if (top >= bottom) return TRUE;
  if (dc->bkMode == OPAQUE) {
    // The background of the cell in the default background colour, white.
    host::FillRows(dc, x, x + host::TextWidth(font, bytes, length), y, static_cast<long long>(y) + font->CellHeight(),
                   host::NearestIndex(dc->palette, RGB(255, 255, 255)));
  }
  long long baseline = static_cast<long long>(y) + font->ascent;
  long long pen = x;
  for (int i = 0; i < length; i++) {
    // Past the right edge nothing more can show, not even an overhang to the left.
    if (pen + font->minLeft >= dc->width) break;
    const host::Glyph& g = host::GlyphOf(font, bytes[i]);
    long long gx = pen + g.left;
    if (g.width > 0 && gx + g.width > 0) host::DrawGlyph(dc, font, g, gx, baseline - g.top, top, bottom, index);
    pen += g.advance;
  }
  return TRUE;
}
