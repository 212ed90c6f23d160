// What tests may do that the platform cannot: set what the platform reports, and read what was asked of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host::testing {

// Command line and system directory.
void SetCommandLine(const char* wholeLine);      // what GetCommandLineA gives; nullptr restores the real one
void SetSystemDirectory(const char* directory);  // nullptr restores the default
// What time() gives the system (its random start), in seconds; -1 restores QB_HOST_CLOCK or the real clock.
void SetClock(long long seconds);

// Message boxes: every call is recorded; in tests none is shown.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;
  HWND owner;
};
const std::vector<MessageBoxCall>& MessageBoxCalls();
void ClearMessageBoxCalls();

// Dialogs (DialogBoxParamA) on the headless screen: input queued here reaches the next dialogs in order;
// a dialog still open when the queue runs out ends with -1. Message boxes there take none of it.
enum class DialogInputKind { Click, Key, Close };  // Click: a control's identifier; Key: a virtual key
struct DialogInput {
  DialogInputKind kind;
  int value;
};
void QueueDialogInput(const DialogInput& input);
void ClearDialogInput();

// The layout of every dialog run, in client pixels, as it was drawn (or would have been).
struct DialogControlLayout {
  int id;
  bool button;
  RECT rect;
  std::string text;
  bool defaultButton;
};
struct DialogLayout {
  std::string caption;
  bool centredOnScreen;
  int clientWidth, clientHeight;
  int baseUnitX, baseUnitY;
  std::vector<DialogControlLayout> controls;
};
const std::vector<DialogLayout>& DialogLayouts();
void ClearDialogLayouts();

// ShellExecuteA: every call is recorded with its result.
struct ShellExecuteCall {
  HWND owner;
  std::string verb;
  std::string file;
  bool hasParameters;
  bool hasDirectory;
  int show;
  INT_PTR result;
};
const std::vector<ShellExecuteCall>& ShellExecuteCalls();
void ClearShellExecuteCalls();
// The screen: the headless backend, chosen in-process (before anything opens the screen).
void UseHeadlessScreen();
struct Frame {
  int width = 0, height = 0;
  std::vector<BYTE> indices;       // width * height palette indices, row by row, as last presented
  PALETTEENTRY palette[256] = {};  // the colours the screen shows them in
};
const Frame& LastFrame();  // as of the call: a later present shows in the next call's answer
int PresentedFrames();     // flips and blits onto the desktop's primary, since the last SetFrameLimit
const PALETTEENTRY* ScreenPalette();
void SetFrameLimit(long frames);  // as QB_HOST_FRAMES: a close request after that many frames; -1 none
void SetPresentObserver(std::function<void(int frame)> observer);  // after each presented frame
// The refresh rate the headless screen reports (GetDeviceCaps VREFRESH), 0 for unknown. It shows each
// frame the moment it is presented, so by default it reports kHeadlessRefresh, a rate at which a run
// on it never waits for the retrace.
constexpr int kHeadlessRefresh = 1000000;
void SetRefreshRate(int hz);
// Time: Sleep calls so far, and timeBeginPeriod calls not yet ended.
int SleepCalls();
int TimerResolutionRaised();
// A clock of the test's own for every host wait and QueryPerformanceCounter: it moves only by the
// sleeps, each ending lateNanoseconds after its time (Sleep(0) takes 20 microseconds), and by AdvanceClock.
void UseFakeClock(long long lateNanoseconds);
void UseRealClock();
void AdvanceClock(long long nanoseconds);
long long ClockNow();
// Whether the headless screen's flip waits for the retrace (paced as the SDL screen's is) or comes back
// at once (the default, as Wine's does).
void SetFlipWaits(bool waits);
bool CursorVisible();

// DirectDraw: the next calls of an operation give chosen results (and do nothing); calls are counted.
enum class DDOp {
  DirectDrawCreate,
  SetCooperativeLevel,
  SetDisplayMode,
  CreateSurface,
  GetAttachedSurface,
  CreatePalette,
  SetPalette,
  SetEntries,
  Blt,
  BltFast,
  Flip,
  SetColorKey,
  Lock,
  Unlock,
  GetDC,
  ReleaseDC,
  Release,
  CreateClipper,
  SetHWnd,
  SetClipper,
  Count
};
constexpr HRESULT kRealCall = 0x7FFFFFFF;  // in an injected sequence: this call is made as usual
void InjectResults(DDOp op, const std::vector<HRESULT>& results);
int CallCount(DDOp op);
struct ReleaseCall {
  std::string what;  // "device", "palette", "clipper", "primary", "back buffer", "offscreen"
  ULONG left;        // the reference count Release returned
};
struct DirectDrawLog {
  uintptr_t driver = 0;  // DirectDrawCreate's device identifier
  DWORD cooperativeFlags = 0;
  HWND cooperativeWindow = NULL;
  bool modeSet = false;
  DWORD mode[3] = {};                       // SetDisplayMode's width, height, bits per pixel
  std::vector<DDSURFACEDESC> surfaceDescs;  // every CreateSurface description, in order
  std::vector<ReleaseCall> releases;        // every Release, in order
};
const DirectDrawLog& DirectDrawCalls();
void ResetDirectDraw();  // clears injections, counts and the log

// Windows and messages.
void SetActivateOnCreate(bool activate);  // whether a new visible window takes the focus (default yes)
struct WindowInfo {
  bool exists = false;
  std::string className, title;
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
WindowInfo GetWindowInfo(HWND window);
bool GetRegisteredClass(const char* name, WNDCLASSA* out);
UINT TimerPeriod(HWND window, UINT_PTR id);                          // 0: no such timer
void PostInput(UINT message, WPARAM wParam, LPARAM lParam);          // as the user's input to the screen's window
void SetDispatchObserver(std::function<void(const MSG&)> observer);  // after each DispatchMessageA
int WaitCount();                                                     // WaitMessage calls
void ResetWindows();  // destroys every window, empties the queue, forgets classes, timers and observers

}  // namespace host::testing
