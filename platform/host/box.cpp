// Host stand-in internals: the drawn box window: frame, caption, text, push buttons, focus and modal input.
#include "platform/host/box.h"

#include "platform/host/dc.h"
#include "platform/host/display_mode.h"
#include "platform/host/fixed_font.h"
#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {

// A dialog frame with a caption, in the classic proportions: a 3-pixel frame, an 18-pixel caption
// bar and a 1-pixel line under it; the close button is 16 x 14 at the caption's right end.
constexpr int kFrame = 3;
constexpr int kCaptionHeight = 18;
constexpr int kClientTop = kFrame + kCaptionHeight + 1;
constexpr int kCloseWidth = 16;
constexpr int kCloseHeight = 14;

constexpr int kVkTab = 0x09;
constexpr int kVkSpace = 0x20;

enum Colour : BYTE { kBlack, kWhite, kFace, kShadow, kCaptionBlue, kLight };
const PALETTEENTRY kColours[] = {{0, 0, 0, 0},       {255, 255, 255, 0}, {192, 192, 192, 0},
                                 {128, 128, 128, 0}, {0, 0, 128, 0},     {223, 223, 223, 0}};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];

std::vector<testing::DialogLayout> g_layouts;

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;
  PALETTEENTRY palette[256];
  DeviceContext dc;

  Canvas(int w, int h) : width(w), height(h), pixels((size_t)w * h, kFace) {
    for (int i = 0; i < 256; i++) palette[i] = kColours[i < kColourCount ? i : kFace];
    dc.pixels = pixels.data();
    dc.pitch = w;
    dc.width = w;
    dc.height = h;
    dc.palette = palette;
  }
};

void Fill(Canvas& c, RECT r, BYTE colour) {
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > c.width) r.right = c.width;
  if (r.bottom > c.height) r.bottom = c.height;
  for (LONG y = r.top; y < r.bottom; y++)
    for (LONG x = r.left; x < r.right; x++) c.pixels[(size_t)y * c.width + x] = colour;
}

void Pixel(Canvas& c, LONG x, LONG y, BYTE colour) {
  if (x >= 0 && y >= 0 && x < c.width && y < c.height) c.pixels[(size_t)y * c.width + x] = colour;
}

// A one-pixel frame just inside r: top and left in one colour, bottom and right in another.
void Edge(Canvas& c, RECT r, BYTE topLeft, BYTE bottomRight) {
  Fill(c, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  Fill(c, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  Fill(c, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  Fill(c, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }
RECT Offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void DottedFrame(Canvas& c, RECT r) {
  for (LONG x = r.left; x < r.right; x += 2) {
    Pixel(c, x, r.top, kBlack);
    Pixel(c, x, r.bottom - 1, kBlack);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    Pixel(c, r.left, y, kBlack);
    Pixel(c, r.right - 1, y, kBlack);
  }
}

void Text(Canvas& c, const BoxFont& font, int x, int y, const std::string& text, BYTE colour) {
  if (font.fixed) {
    for (unsigned char byte : text) {
      for (int row = 0; row < font.fixed->height; row++)
        for (int column = 0; column < font.fixed->width; column++)
          if (font.fixed->rows[byte][row] & (0x80 >> column)) Pixel(c, x + column, y + row, colour);
      x += font.fixed->width;
    }
    return;
  }
  HDC dc = ToHandle(&c.dc);
  SelectObject(dc, font.font);
  SetTextColor(dc, RGB(kColours[colour].peRed, kColours[colour].peGreen, kColours[colour].peBlue));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, x, y, text.c_str(), (int)text.size());
}

// What the box's input is doing: the focused control, the button drawn as the default one, and a
// button held down by the mouse.
struct State {
  const Box* box = nullptr;
  int focus = -1;          // index of the focused control, -1: none
  int defaultButton = -1;  // index of the button in the default style (the dark frame), -1: none
  int pressed = -1;        // index of the button the mouse holds, kPressedClose, or -1
  bool pressedInside = false;
  static constexpr int kPressedClose = -2;
};

// The boxes running, innermost last: where a dialog's focus requests go.
std::vector<State*> g_running;

bool IsButton(const Box& box, int index) {
  return index >= 0 && index < (int)box.controls.size() && box.controls[index].kind == BoxControl::kButton &&
         box.controls[index].visible;
}

// The template's default push button (the dialog's default identifier), or -1.
int TemplateDefault(const Box& box) {
  for (size_t i = 0; i < box.controls.size(); i++)
    if (IsButton(box, (int)i) && box.controls[i].defaultButton) return (int)i;
  return -1;
}

// The push button that Enter presses: the focused one when it is in the default style, else the
// template's default. As measured with the dialog manager of Wine: moving the focus by keyboard
// (Tab, or the dialog's own focus requests) takes the default style along to a push button and
// gives it back to the template's default on any other control; a mouse click moves the focus only,
// so that after clicking a button Enter still presses the default one.
int EffectiveDefault(const State& s) {
  if (IsButton(*s.box, s.focus) && s.focus == s.defaultButton) return s.focus;
  return TemplateDefault(*s.box);
}

// The focus moved by the dialog manager, the default style with it.
void SetDialogFocus(State& s, int index) {
  s.focus = index;
  s.defaultButton = IsButton(*s.box, index) ? index : TemplateDefault(*s.box);
}

HWND ControlHandle(const Box& box, int index) { return (HWND)(void*)&box.controls[index]; }

RECT CloseBoxRect(int windowWidth) {
  return {windowWidth - kFrame - 2 - kCloseWidth, kFrame + 2, windowWidth - kFrame - 2, kFrame + 2 + kCloseHeight};
}

void DrawRaised(Canvas& c, RECT r) {
  Fill(c, r, kFace);
  Edge(c, r, kWhite, kBlack);
  Edge(c, Inset(r, 1), kLight, kShadow);
}

void DrawButton(Canvas& c, const BoxFont& font, const State& s, int index, int dx, int dy) {
  const BoxControl& control = s.box->controls[index];
  RECT r = Offset(control.rect, dx, dy);
  RECT face = r;
  if (s.defaultButton == index) {
    Edge(c, face, kBlack, kBlack);
    face = Inset(face, 1);
  }
  bool down = s.pressed == index && s.pressedInside;
  if (down) {
    Fill(c, face, kFace);
    Edge(c, face, kShadow, kShadow);
  } else {
    DrawRaised(c, face);
  }
  int shift = down ? 1 : 0;
  int width = TextWidth(font, control.text.c_str(), (int)control.text.size());
  int x = r.left + (r.right - r.left - width) / 2 + shift;
  int y = r.top + (r.bottom - r.top - font.baseUnitY) / 2 + shift;
  Text(c, font, x, y, control.text, kBlack);
  if (s.focus == index) DottedFrame(c, Inset(r, 4));
}

void DrawCloseBox(Canvas& c, const State& s) {
  RECT r = CloseBoxRect(c.width);
  bool down = s.pressed == State::kPressedClose && s.pressedInside;
  if (down) {
    Fill(c, r, kFace);
    Edge(c, r, kBlack, kWhite);
    Edge(c, Inset(r, 1), kShadow, kLight);
  } else {
    DrawRaised(c, r);
  }
  // The cross: two diagonals, two pixels thick, 8 x 7 pixels.
  int left = r.left + 4 + (down ? 1 : 0);
  int top = r.top + 3 + (down ? 1 : 0);
  for (int i = 0; i < 7; i++) {
    Pixel(c, left + i, top + i, kBlack);
    Pixel(c, left + i + 1, top + i, kBlack);
    Pixel(c, left + 6 - i, top + i, kBlack);
    Pixel(c, left + 7 - i, top + i, kBlack);
  }
}

void Draw(Canvas& c, const BoxFont& font, const BoxFont& captionFont, const State& s) {
  const Box& box = *s.box;
  Fill(c, {0, 0, c.width, c.height}, kFace);
  Edge(c, {0, 0, c.width, c.height}, kLight, kBlack);
  Edge(c, {1, 1, c.width - 1, c.height - 1}, kWhite, kShadow);
  Fill(c, {kFrame, kFrame, c.width - kFrame, kFrame + kCaptionHeight}, kCaptionBlue);
  Text(c, captionFont, kFrame + 2, kFrame + (kCaptionHeight - captionFont.baseUnitY) / 2, box.caption, kWhite);
  DrawCloseBox(c, s);
  for (size_t i = 0; i < box.controls.size(); i++) {
    const BoxControl& control = box.controls[i];
    if (!control.visible) continue;
    if (control.kind == BoxControl::kButton) {
      DrawButton(c, font, s, (int)i, kFrame, kClientTop);
      continue;
    }
    RECT r = Offset(control.rect, kFrame, kClientTop);
    int y = r.top;
    for (const std::string& line : WrapText(font, control.text, r.right - r.left)) {
      int x = r.left;
      if (control.centred) x += (r.right - r.left - TextWidth(font, line.c_str(), (int)line.size())) / 2;
      if (y >= r.bottom) break;
      Text(c, font, x, y, line, kBlack);
      y += font.baseUnitY;
    }
  }
}

void MoveFocus(State& s, bool backwards) {
  int count = (int)s.box->controls.size();
  if (count == 0) return;
  int at = s.focus;
  for (int step = 0; step < count; step++) {
    at = backwards ? (at <= 0 ? count - 1 : at - 1) : (at + 1) % count;
    const BoxControl& control = s.box->controls[at];
    if (control.tabStop && control.visible) {
      SetDialogFocus(s, at);
      return;
    }
  }
}

void Press(State& s, int index, const std::function<void(int, HWND)>& command) {
  command(s.box->controls[index].id, ControlHandle(*s.box, index));
}

void Key(State& s, int key, bool shift, const std::function<void(int, HWND)>& command) {
  if (key == (int)VK_RETURN) {
    int index = EffectiveDefault(s);
    if (index >= 0)
      Press(s, index, command);
    else
      command(IDOK, nullptr);
  } else if (key == (int)VK_ESCAPE) {
    command(IDCANCEL, nullptr);
  } else if (key == kVkTab) {
    MoveFocus(s, shift);
  } else if (key == kVkSpace) {
    if (IsButton(*s.box, s.focus)) Press(s, s.focus, command);
  }
}

// The control under a point of the window, kPressedClose for the close button, or -1.
int HitTest(const State& s, int windowWidth, int x, int y) {
  if (Contains(CloseBoxRect(windowWidth), x, y)) return State::kPressedClose;
  for (size_t i = 0; i < s.box->controls.size(); i++)
    if (IsButton(*s.box, (int)i) && Contains(s.box->controls[i].rect, x - kFrame, y - kClientTop)) return (int)i;
  return -1;
}

// Acts on one piece of the box's input. present() shows the box as it is now.
void Handle(State& s, int windowWidth, const InputEvent& e, const std::function<void(int, HWND)>& command,
            const std::function<void()>& present) {
  switch (e.kind) {
    case InputEvent::KeyDown:
      // A held key presses once: its repeats would open the page again and again.
      if (e.repeat) break;
      // Alt+F4 closes a window as its close button does.
      if (e.key == VK_F4 && e.alt)
        command(IDCANCEL, nullptr);
      else
        Key(s, (int)e.key, e.shift, command);
      break;
    case InputEvent::ButtonDown:
      if (e.button != 1) break;
      s.pressed = HitTest(s, windowWidth, e.x, e.y);
      s.pressedInside = s.pressed != -1;
      if (s.pressed >= 0) s.focus = s.pressed;
      break;
    case InputEvent::Motion:
      if (s.pressed != -1) s.pressedInside = HitTest(s, windowWidth, e.x, e.y) == s.pressed;
      break;
    case InputEvent::ButtonUp: {
      if (e.button != 1 || s.pressed == -1) break;
      int pressed = s.pressed;
      bool inside = HitTest(s, windowWidth, e.x, e.y) == pressed;
      s.pressed = -1;
      s.pressedInside = false;
      present();
      if (inside && pressed == State::kPressedClose) command(IDCANCEL, nullptr);
      if (inside && pressed >= 0) Press(s, pressed, command);
      break;
    }
    case InputEvent::ControlClick:
      for (size_t i = 0; i < s.box->controls.size(); i++) {
        if (IsButton(*s.box, (int)i) && s.box->controls[i].id == e.control) {
          s.focus = (int)i;
          Press(s, (int)i, command);
          break;
        }
      }
      break;
    case InputEvent::CloseRequest:
      command(IDCANCEL, nullptr);
      break;
    default:
      break;
  }
}

}  // namespace

int DialogUnitsToPixels(int units, int baseUnit, int unitsPerBase) {
  long long product = (long long)units * baseUnit;
  long long half = unitsPerBase / 2;
  return (int)(product >= 0 ? (product + half) / unitsPerBase : -((-product + half) / unitsPerBase));
}

BoxFont OpenBoxFont(int pointSize, const char* face, bool bold) {
  BoxFont font;
  // Point size to a character height in pixels at 96 dots per inch; negative asks for the
  // character height rather than the cell height, as the dialog manager asks.
  int height = -DialogUnitsToPixels(pointSize, 96, 72);
  font.font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, face);
  // The dialog base units as the dialog manager measures them: the average width of the 52
  // letters, rounded, and the font's height.
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  BYTE pixel = 0;
  DeviceContext dc;
  dc.pixels = &pixel;
  dc.pitch = dc.width = dc.height = 1;
  SIZE size = {0, 0};
  HDC handle = ToHandle(&dc);
  if (font.font && SelectObject(handle, font.font) &&
      GetTextExtentPoint32A(handle, kLetters, (int)sizeof kLetters - 1, &size) && size.cx > 0 && size.cy > 0) {
    font.baseUnitX = (int)((size.cx / 26 + 1) / 2);
    font.baseUnitY = (int)size.cy;
    return font;
  }
  // With no font installed at all, the built-in one draws the box's text. Its cell, 6 x 13, is also
  // the base units of 8-point "MS Sans Serif" at 96 dots per inch, so that the layout keeps its proportions.
  font.fixed = bold ? &kFixedFontBold : &kFixedFont;
  font.baseUnitX = font.fixed->width;
  font.baseUnitY = font.fixed->height;
  return font;
}

void CloseBoxFont(BoxFont* font) {
  if (font->font) DeleteObject(font->font);
  font->font = nullptr;
}

int TextWidth(const BoxFont& font, const char* text, int length) {
  if (length <= 0) return 0;
  if (font.fixed) return length * font.fixed->width;
  BYTE pixel = 0;
  DeviceContext dc;
  dc.pixels = &pixel;
  dc.pitch = dc.width = dc.height = 1;
  HDC handle = ToHandle(&dc);
  SIZE size = {0, 0};
  if (font.font && SelectObject(handle, font.font) && GetTextExtentPoint32A(handle, text, length, &size))
    return (int)size.cx;
  return length * font.baseUnitX;
}

std::vector<std::string> WrapText(const BoxFont& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t next = paragraph.find(' ', at);
      if (next == std::string::npos) next = paragraph.size();
      std::string word = paragraph.substr(at, next - at);
      std::string joined = line.empty() ? word : line + " " + word;
      if (!line.empty() && TextWidth(font, joined.c_str(), (int)joined.size()) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = joined;
      }
      at = next + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool RunBox(const Box& box, const BoxFont& font, const std::function<void(int, HWND)>& command,
            const std::function<bool()>& ended) {
  testing::DialogLayout layout{
      box.caption, box.centredOnScreen, box.clientWidth, box.clientHeight, box.baseUnitX, box.baseUnitY, {}};
  for (const BoxControl& control : box.controls)
    layout.controls.push_back(
        {control.id, control.kind == BoxControl::kButton, control.rect, control.text, control.defaultButton});
  g_layouts.push_back(layout);

  State s;
  s.box = &box;
  s.defaultButton = TemplateDefault(box);
  // The dialog manager gives the focus to the first control that takes it when the box comes up.
  MoveFocus(s, false);
  if (ended()) return true;
  g_running.push_back(&s);
  struct Running {
    ~Running() { g_running.pop_back(); }
  } running;
  Screen* screen = GetScreen();
  int width = box.clientWidth + 2 * kFrame;
  int height = box.clientHeight + kClientTop + kFrame;
  // With no screen at all the chooser has said why on stderr; the box ends at once, as closed.
  std::string text;
  for (const BoxControl& control : box.controls)
    if (control.kind == BoxControl::kText) text += (text.empty() ? "" : "\n") + control.text;
  if (!screen || !screen->OpenBox(box.caption.c_str(), text.c_str(), width, height, box.centredOnScreen, box.dialog))
    return false;
  Canvas canvas(width, height);
  BoxFont captionFont = OpenBoxFont(8, "MS Sans Serif", true);
  auto present = [&] {
    Draw(canvas, font, captionFont, s);
    screen->ShowBox(canvas.pixels.data(), canvas.palette);
  };
  present();
  while (!ended()) {
    bool acted = false;
    bool more = screen->PumpBox([&](const InputEvent& e) {
      if (ended()) return;
      acted = true;
      Handle(s, width, e, command, present);
    });
    if (!more) break;
    // SIGTERM closes a box as its close button does; a show behind it then ends through its own close.
    if (TerminationRequested()) {
      command(IDCANCEL, nullptr);
      break;
    }
    if (acted && !ended()) present();
  }
  screen->CloseBox();
  CloseBoxFont(&captionFont);
  return ended();
}

HWND BoxControlHandle(const Box& box, int id) {
  for (size_t i = 0; i < box.controls.size(); i++)
    if (box.controls[i].id == id) return ControlHandle(box, (int)i);
  return NULL;
}

void NextBoxControl(const Box& box, WPARAM wParam, bool byHandle) {
  for (State* s : g_running) {
    if (s->box != &box) continue;
    if (!byHandle) {
      MoveFocus(*s, wParam != 0);
      return;
    }
    for (size_t i = 0; i < box.controls.size(); i++)
      if ((WPARAM)ControlHandle(box, (int)i) == wParam && box.controls[i].visible) SetDialogFocus(*s, (int)i);
    return;
  }
}

}  // namespace host

namespace host::testing {
const std::vector<DialogLayout>& DialogLayouts() { return g_layouts; }
void ClearDialogLayouts() { g_layouts.clear(); }
}  // namespace host::testing
