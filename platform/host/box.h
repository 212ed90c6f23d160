// Host stand-in internals: the drawn window shared by dialogs and message boxes (caption, text, buttons).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct BoxControl {
  enum Kind { kText, kButton } kind = kText;
  int id = 0;
  RECT rect = {0, 0, 0, 0};  // client pixels
  std::string text;
  bool centred = false;        // text: each line centred
  bool defaultButton = false;  // BS_DEFPUSHBUTTON
  bool tabStop = false;
  bool visible = true;
};

struct Box {
  std::string caption;
  bool centredOnScreen = false;  // false: the window's top-left corner at the screen's
  bool dialog = false;           // a dialog (DialogBoxParamA); false: a message box
  int clientWidth = 0;
  int clientHeight = 0;
  int baseUnitX = 0;  // the dialog font's base units, for the record
  int baseUnitY = 0;
  std::vector<BoxControl> controls;
};

// The font a box draws its text in, with its dialog base units.
struct FixedFont;
struct BoxFont {
  HFONT font = nullptr;
  int baseUnitX = 0;
  int baseUnitY = 0;                // also the height of a line of text
  const FixedFont* fixed = nullptr;  // set when no installed font could be had: the built-in one draws
};
BoxFont OpenBoxFont(int pointSize, const char* face, bool bold = false);
void CloseBoxFont(BoxFont* font);
// The width of text in the box font.
int TextWidth(const BoxFont& font, const char* text, int length);

// The lines a text is drawn in within width pixels: its line feeds end lines, and a line too wide is
// broken between words (a single word wider than the box stays whole).
std::vector<std::string> WrapText(const BoxFont& font, const std::string& text, int width);

// Dialog units to pixels, rounded as MulDiv rounds.
int DialogUnitsToPixels(int units, int baseUnit, int unitsPerBase);

// Runs the box until ended() holds. command(id, controlHandle) is called for a button press
// (its identifier), for Enter (the default or focused push button) and for Esc or the close
// button (IDCANCEL). The input is the screen's (GetScreen): a user's, or on the headless screen the
// input tests queue. Gives true when ended() came to hold, false when the box could not be shown
// (no screen) or its input ran out first.
bool RunBox(const Box& box, const BoxFont& font, const std::function<void(int, HWND)>& command,
            const std::function<bool()>& ended);

// The handle of the box's control with this identifier (GetDlgItem), or null.
HWND BoxControlHandle(const Box& box, int id);
// WM_NEXTDLGCTL while the box runs: the focus moves to the control whose handle wParam is (byHandle),
// else to the next tab stop (the previous one when wParam is non-zero), as the dialog manager moves
// it: the default style goes along to a push button.
void NextBoxControl(const Box& box, WPARAM wParam, bool byHandle);

}  // namespace host
