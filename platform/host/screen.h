// Host stand-in internals: the screen backend, where presented frames and boxes go and where input comes from.
#pragma once

#include <stdint.h>

#include <functional>

#include "platform/win32.h"

namespace host {

// One piece of user input, as the backend saw it; user.cpp turns the saver window's into window messages,
// box.cpp acts on a box's.
struct InputEvent {
  enum Kind { Motion, KeyDown, KeyUp, ButtonDown, ButtonUp, CloseRequest, FocusGained, FocusLost, ControlClick };
  Kind kind;
  int x = 0, y = 0;     // Motion, ButtonDown/ButtonUp: client coordinates
  WPARAM key = 0;       // KeyDown/KeyUp: the virtual-key code
  bool alt = false;     // KeyDown/KeyUp: Alt held (system key)
  bool shift = false;   // KeyDown/KeyUp: Shift held
  bool repeat = false;  // KeyDown: the held key's automatic repeat
  int button = 0;       // ButtonDown/ButtonUp: 1 left, 2 middle, 3 right
  int control = 0;      // ControlClick: the identifier of the clicked control (scripted input has no pixels)
};
typedef std::function<void(const InputEvent& event)> InputSink;

// The backends: SDL2 (a real window) and headless (frames in memory, for tests and measurements).
// Like a video driver of SDL's: one table of calls per backend, one chooser (GetScreen) for frames and boxes.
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
  // The display's refresh rate in Hz, 0 when it is not known.
  virtual int RefreshRate() = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  // Hands the saver window's waiting input to the sink; Wait sleeps until input comes or the time is up.
  virtual void Pump(const InputSink& sink) = 0;
  virtual void Wait(int milliseconds) = 0;

  // A box (message box or dialog, one at a time) in a window of its own above the saver's: width x height
  // pixels, centred on the screen or at its top-left corner; text: its texts, a line each, for a screen
  // that also gives them as text (the web page, to its readers). false: the box cannot be shown here, and
  // its caller goes on as if it had been closed (the headless screen shows dialogs only, from the input
  // that tests script; a message box there is only recorded).
  virtual bool OpenBox(const char* caption, const char* text, int width, int height, bool centred, bool dialog) = 0;
  // Shows the box's pixels: width x height 8-bit indices, row by row, coloured by the palette.
  virtual void ShowBox(const BYTE* pixels, const PALETTEENTRY* palette) = 0;
  // Hands the box's waiting input to the sink, waiting briefly when there is none; false once no more
  // can come (the scripted input has run out).
  virtual bool PumpBox(const InputSink& sink) = 0;
  virtual void CloseBox() = 0;
};

Screen* NewSdlScreen();  // null when no display can be opened; the cause is on stderr
Screen* NewWebScreen();  // the web build's: the page's canvas
Screen* NewHeadlessScreen();

// The process's screen, chosen on first use: headless when asked for (QB_HOST_SCREEN=headless or a test),
// else SDL (the page's canvas in the web build); null when neither can start. ReleaseScreen gives it back at the end of
// the process.
Screen* GetScreen();
void ReleaseScreen();

// A frame has been presented (a flip, or a blit onto the desktop's primary): counted, and after
// QB_HOST_FRAMES of them the saver window is asked to close.
void FramePresented();

// The clock that every host wait counts in (QueryPerformanceCounter's): nanoseconds, monotonic; a
// test's own when it asks for one. SleepUntilNanoseconds sleeps until the clock reads target.
int64_t ClockNanoseconds();
void SleepUntilNanoseconds(int64_t target);

// The pace of a flip that waits for the retrace: flips are due one period apart, each period counted
// from the last due time, so that a late wake-up is not lost from the rate.
struct FlipPace {
  int64_t due = 0;  // when the next flip is due to come back; 0: not yet known
};
// When the flip presented at now is to come back (now: at once). waited: the present itself waited
// for the retrace.
int64_t FlipReturn(FlipPace* pace, int64_t now, int64_t period, bool waited);

}  // namespace host
