// Host stand-in internals: the drawn box window (SDL2): frame, caption, text, push buttons, modal input.
#include "platform/host/box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/host/dc.h"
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

// Without a font to measure (the GDI not there), the base units of 8-point "MS Sans Serif" at
// 96 dots per inch stand in, so that the layout keeps its proportions.
constexpr int kFallbackBaseUnitX = 6;
constexpr int kFallbackBaseUnitY = 13;

enum Colour : BYTE { kBlack, kWhite, kFace, kShadow, kCaptionBlue, kLight };
const PALETTEENTRY kColours[] = {{0, 0, 0, 0},       {255, 255, 255, 0}, {192, 192, 192, 0},
                                 {128, 128, 128, 0}, {0, 0, 128, 0},     {223, 223, 223, 0}};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];

std::deque<testing::DialogInput> g_input;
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
  HDC dc = ToHandle(&c.dc);
  SelectObject(dc, font.font);
  SetTextColor(dc, RGB(kColours[colour].peRed, kColours[colour].peGreen, kColours[colour].peBlue));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, x, y, text.c_str(), (int)text.size());
}

// What the box's input is doing: the focused control and a button held down by the mouse.
struct State {
  const Box* box = nullptr;
  int focus = -1;    // index of the focused control, -1: none
  int pressed = -1;  // index of the button the mouse holds, kPressedClose, or -1
  bool pressedInside = false;
  static constexpr int kPressedClose = -2;
};

bool IsButton(const Box& box, int index) {
  return index >= 0 && index < (int)box.controls.size() && box.controls[index].kind == BoxControl::kButton &&
         box.controls[index].visible;
}

// The push button that Enter presses: the focused one, else the template's default button.
int EffectiveDefault(const State& s) {
  if (IsButton(*s.box, s.focus)) return s.focus;
  for (size_t i = 0; i < s.box->controls.size(); i++)
    if (IsButton(*s.box, (int)i) && s.box->controls[i].defaultButton) return (int)i;
  return -1;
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
  if (EffectiveDefault(s) == index) {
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
      s.focus = at;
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

void Apply(State& s, const testing::DialogInput& input, const std::function<void(int, HWND)>& command) {
  switch (input.kind) {
    case testing::DialogInputKind::Click:
      for (size_t i = 0; i < s.box->controls.size(); i++) {
        if (IsButton(*s.box, (int)i) && s.box->controls[i].id == input.value) {
          s.focus = (int)i;
          Press(s, (int)i, command);
          return;
        }
      }
      return;
    case testing::DialogInputKind::Key:
      Key(s, input.value, false, command);
      return;
    case testing::DialogInputKind::Close:
      command(IDCANCEL, nullptr);
      return;
  }
}

// The control under a point of the window, kPressedClose for the close button, or -1.
int HitTest(const State& s, int windowWidth, int x, int y) {
  if (Contains(CloseBoxRect(windowWidth), x, y)) return State::kPressedClose;
  for (size_t i = 0; i < s.box->controls.size(); i++)
    if (IsButton(*s.box, (int)i) && Contains(s.box->controls[i].rect, x - kFrame, y - kClientTop)) return (int)i;
  return -1;
}

int KeyFromSdl(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return (int)VK_RETURN;
    case SDLK_ESCAPE:
      return (int)VK_ESCAPE;
    case SDLK_TAB:
      return kVkTab;
    case SDLK_SPACE:
      return kVkSpace;
  }
  return 0;
}

// Gives the video back; when nothing else of SDL is in use any more, SDL ends altogether, which
// also closes its session-bus connection.
void ReleaseVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

bool RunOnScreen(State& s, const BoxFont& font, const std::function<void(int, HWND)>& command,
                 const std::function<bool()>& ended) {
  const Box& box = *s.box;
  // The player ends on SIGTERM and SIGINT as any program does; SDL would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "host: no screen for \"%s\": %s\n", box.caption.c_str(), SDL_GetError());
    return false;
  }
  int width = box.clientWidth + 2 * kFrame;
  int height = box.clientHeight + kClientTop + kFrame;
  int position = box.centredOnScreen ? (int)SDL_WINDOWPOS_CENTERED : 0;
  SDL_Window* window = SDL_CreateWindow(box.caption.c_str(), position, position, width, height,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  if (!window) {
    fprintf(stderr, "host: no window for \"%s\": %s\n", box.caption.c_str(), SDL_GetError());
    ReleaseVideo();
    return false;
  }
  Uint32 windowId = SDL_GetWindowID(window);
  // The box is drawn in software: an accelerated framebuffer would have SDL create the X window
  // anew under a new id, after it has been shown (and found by its name). The setting is read only
  // when the window's surface is made, and is given back at once.
  const char* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  std::string savedAcceleration = acceleration ? acceleration : "";
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_GetWindowSurface(window);
  if (acceleration)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, savedAcceleration.c_str());
  else
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  Canvas canvas(width, height);
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(canvas.pixels.data(), width, height, 8, width, SDL_PIXELFORMAT_INDEX8);
  if (source) {
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++)
      colours[i] = {canvas.palette[i].peRed, canvas.palette[i].peGreen, canvas.palette[i].peBlue, 255};
    SDL_SetPaletteColors(source->format->palette, colours, 0, 256);
  }
  BoxFont captionFont = OpenBoxFont(8, "MS Sans Serif", true);
  auto present = [&] {
    Draw(canvas, font, captionFont, s);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (source && target) {
      SDL_BlitSurface(source, nullptr, target, nullptr);
      SDL_UpdateWindowSurface(window);
    }
  };
  present();
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);

  while (!ended()) {
    SDL_Event e;
    // Polled, not waited for: SDL's wait wakes itself through an event sent to the window on a
    // second X connection, which can arrive after the window has gone, and an X error ends the
    // process. A box is up only briefly; 10 ms between looks costs nothing.
    if (!SDL_PollEvent(&e)) {
      SDL_Delay(10);
      continue;
    }
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.windowID != windowId) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) command(IDCANCEL, nullptr);
        if (e.window.event == SDL_WINDOWEVENT_SHOWN) SDL_SetWindowInputFocus(window);
        break;
      case SDL_KEYDOWN:
        // A held key presses once: its repeats would open the page again and again.
        if (e.key.windowID != windowId || e.key.repeat) break;
        // Alt+F4 closes a window as its close button does.
        if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT))
          command(IDCANCEL, nullptr);
        else
          Key(s, KeyFromSdl(e.key.keysym.sym), (e.key.keysym.mod & KMOD_SHIFT) != 0, command);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID != windowId || e.button.button != SDL_BUTTON_LEFT) break;
        s.pressed = HitTest(s, width, e.button.x, e.button.y);
        s.pressedInside = s.pressed != -1;
        if (s.pressed >= 0) s.focus = s.pressed;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.windowID == windowId && s.pressed != -1)
          s.pressedInside = HitTest(s, width, e.motion.x, e.motion.y) == s.pressed;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != windowId || e.button.button != SDL_BUTTON_LEFT || s.pressed == -1) break;
        {
          int pressed = s.pressed;
          bool inside = HitTest(s, width, e.button.x, e.button.y) == pressed;
          s.pressed = -1;
          s.pressedInside = false;
          present();
          if (inside && pressed == State::kPressedClose) command(IDCANCEL, nullptr);
          if (inside && pressed >= 0) Press(s, pressed, command);
        }
        break;
      default:
        break;
    }
    if (!ended()) present();
  }
  CloseBoxFont(&captionFont);
  if (source) SDL_FreeSurface(source);
  SDL_DestroyWindow(window);
  ReleaseVideo();
  return true;
}

}  // namespace

bool ScreenAvailable() {
  const char* screen = getenv("QB_HOST_SCREEN");
  if (screen && strcmp(screen, "headless") == 0) return false;
  return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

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
  font.baseUnitX = kFallbackBaseUnitX;
  font.baseUnitY = kFallbackBaseUnitY;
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
  }
  return font;
}

void CloseBoxFont(BoxFont* font) {
  if (font->font) DeleteObject(font->font);
  font->font = nullptr;
}

int TextWidth(const BoxFont& font, const char* text, int length) {
  if (length <= 0) return 0;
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
  // The dialog manager gives the focus to the first control that takes it when the box comes up.
  MoveFocus(s, false);
  while (!ended() && !g_input.empty()) {
    testing::DialogInput input = g_input.front();
    g_input.pop_front();
    Apply(s, input, command);
  }
  if (ended()) return true;
  if (!ScreenAvailable()) return false;
  return RunOnScreen(s, font, command, ended);
}

}  // namespace host

namespace host::testing {
void QueueDialogInput(const DialogInput& input) { g_input.push_back(input); }
void ClearDialogInput() { g_input.clear(); }
const std::vector<DialogLayout>& DialogLayouts() { return g_layouts; }
void ClearDialogLayouts() { g_layouts.clear(); }
}  // namespace host::testing
