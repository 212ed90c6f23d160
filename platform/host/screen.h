// Host stand-in internals: the screen backend, where presented frames go and where input comes from.
#pragma once

#include "platform/win32.h"

namespace host {

// One piece of user input, as the backend saw it; user.cpp turns it into window messages.
struct InputEvent {
  enum Kind { Motion, KeyDown, KeyUp, ButtonDown, ButtonUp, CloseRequest, FocusGained, FocusLost };
  Kind kind;
  int x = 0, y = 0;  // Motion: client coordinates
  WPARAM key = 0;    // KeyDown/KeyUp: the virtual-key code
  bool alt = false;  // KeyDown/KeyUp: Alt held (system key)
  int button = 0;    // ButtonDown/ButtonUp: 1 left, 2 middle, 3 right
};
typedef void (*InputSink)(const InputEvent& event);

// The backends: SDL2 (a real window) and headless (frames in memory, for tests and measurements).
class Screen {
 public:
  virtual ~Screen() = default;
  // The desktop the windowed variant shares, in pixels.
  virtual void DesktopSize(int* width, int* height) = 0;
  // The saver's window: its client area lies at (clientX, clientY) of the screen, clientWidth x clientHeight;
  // topmost: it stays above the other windows.
  virtual void OpenWindow(const char* title, int clientX, int clientY, int clientWidth, int clientHeight, bool bordered,
                          bool topmost) = 0;
  virtual void CloseWindow() = 0;
  // Exclusive mode: the screen becomes width x height, shown full screen; RestoreMode gives the desktop back.
  virtual bool SetMode(int width, int height) = 0;
  virtual void RestoreMode() = 0;
  // Shows the screen's pixels (8-bit indices) coloured by the palette. wait: paced to the refresh, as a flip.
  virtual void Present(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette,
                       bool wait) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // Hands waiting input to the sink; Wait sleeps until input comes or the time is up.
  virtual void Pump(InputSink sink) = 0;
  virtual void Wait(int milliseconds) = 0;
};

Screen* NewSdlScreen();  // null when no display can be opened
Screen* NewHeadlessScreen();

// The process's screen, chosen on first use: headless when asked for (QB_HOST_SCREEN=headless or a test),
// else SDL; null when neither can start.
Screen* GetScreen();

// user.cpp: whether a window exists; the sink for the screen's input; a close as the window manager's.
bool WindowExists(HWND window);
void DeliverInput(const InputEvent& event);
void RequestScreenWindowClose();

}  // namespace host
