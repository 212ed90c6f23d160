// Host stand-in for MessageBoxA: a drawn box when a screen shows it, the caption and text on stderr always.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/host/box.h"
#include "platform/host/testing.h"

namespace host {
namespace {

std::vector<testing::MessageBoxCall> g_calls;

// The box's proportions: margins and the push button's size as the system's message boxes have them.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 480;   // longer lines are broken between words
constexpr int kCaptionReserve = 40;  // the close button and some air beside the caption

}  // namespace
}  // namespace host

namespace host::testing {
const std::vector<MessageBoxCall>& MessageBoxCalls() { return g_calls; }
void ClearMessageBoxCalls() { g_calls.clear(); }
}  // namespace host::testing

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* t = text ? text : "";
  const char* c = caption ? caption : "Error";
  host::g_calls.push_back({t, caption ? caption : "", type, owner});
  fprintf(stderr, "message box: caption \"%s\" text \"%s\"\n", c, t);
  fflush(stderr);

  // Only the OK box is drawn (the system asks for no other); Enter, Esc, the close button and OK
  // all close it, and it answers IDOK, as a box with only an OK button does.
  host::BoxFont font = host::OpenBoxFont(8, "MS Sans Serif");
  std::vector<std::string> lines = host::WrapText(font, t, host::kMaxTextWidth);
  int textWidth = 0;
  for (const std::string& line : lines)
    textWidth = std::max(textWidth, host::TextWidth(font, line.c_str(), (int)line.size()));
  int captionWidth = host::TextWidth(font, c, (int)strlen(c)) + host::kCaptionReserve;
  host::Box box;
  box.caption = c;
  box.centredOnScreen = true;
  box.baseUnitX = font.baseUnitX;
  box.baseUnitY = font.baseUnitY;
  box.clientWidth = std::max({textWidth, host::kButtonWidth, captionWidth}) + 2 * host::kMargin;
  int textHeight = (int)lines.size() * font.baseUnitY;
  host::BoxControl label;
  label.kind = host::BoxControl::kText;
  label.id = 0xFFFF;
  label.rect = {host::kMargin, host::kMargin, box.clientWidth - host::kMargin, host::kMargin + textHeight};
  label.text = t;
  host::BoxControl button;
  button.kind = host::BoxControl::kButton;
  button.id = IDOK;
  button.text = "OK";
  button.defaultButton = true;
  button.tabStop = true;
  LONG left = (box.clientWidth - host::kButtonWidth) / 2;
  LONG top = label.rect.bottom + host::kMargin;
  button.rect = {left, top, left + host::kButtonWidth, top + host::kButtonHeight};
  box.clientHeight = button.rect.bottom + host::kMargin;
  box.controls = {label, button};

  bool closed = false;
  host::RunBox(
      box, font, [&](int id, HWND) { closed = closed || id == IDOK || id == IDCANCEL; }, [&] { return closed; });
  host::CloseBoxFont(&font);
  return IDOK;
}
