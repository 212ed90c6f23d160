// Host screen backend without a window: presented frames are kept in memory, dialogs answer scripted input.
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {

testing::Frame g_frame;
// The last frame's rows as presented, g_presentedPitch apart; the buffer only grows, and is not
// cleared first, as every frame is copied in whole.
std::unique_ptr<BYTE[]> g_presented;
size_t g_presentedRoom = 0;
LONG g_presentedPitch = 0;
bool g_frameLaidOut = true;  // g_frame.indices holds the last frame's rows
bool g_cursorVisible = true;
int g_refreshRate = testing::kHeadlessRefresh;
bool g_flipWaits = false;
FlipPace g_flipPace;
std::deque<testing::DialogInput> g_dialogInput;
const int kDesktopWidth = 800, kDesktopHeight = 600;

class HeadlessScreen final : public Screen {
 public:
  void DesktopSize(int* width, int* height) override {
    *width = kDesktopWidth;
    *height = kDesktopHeight;
  }
  void OpenWindow(const char*, int, int, int, int, bool, bool) override {}
  void CloseWindow() override {}
  bool SetMode(int, int) override { return true; }
  void RestoreMode() override {}
  // No pacing unless a test asks for a flip that waits: a headless run goes as fast as it can. The copy reuses its
  // buffer, so a frame allocates nothing. The frame is kept as presented, its rows a pitch apart, in one long copy,
  // which is far faster than a row at a time; LastFrame lays its rows side by side when it is asked for.
  void Present(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette, bool wait) override {
    g_frame.width = width;
    g_frame.height = height;
    g_presentedPitch = pitch;
    size_t bytes = height > 0 ? (size_t)pitch * (size_t)(height - 1) + (size_t)width : 0;
    if (bytes > g_presentedRoom) {
      g_presented.reset(new (std::nothrow) BYTE[bytes]);
      g_presentedRoom = g_presented ? bytes : 0;
    }
    if (bytes > g_presentedRoom) g_frame.width = g_frame.height = 0;  // no room: an empty frame
    if (bytes && g_presented) memcpy(g_presented.get(), pixels, bytes);
    memcpy(g_frame.palette, palette, sizeof g_frame.palette);
    g_frameLaidOut = false;
    if (wait && g_flipWaits && g_refreshRate > 0)
      SleepUntilNanoseconds(FlipReturn(&g_flipPace, ClockNanoseconds(), 1000000000 / g_refreshRate, false));
  }
  int RefreshRate() override { return g_refreshRate; }
  void SetCursorVisible(bool visible) override { g_cursorVisible = visible; }
  void Pump(const InputSink&) override {}
  void Wait(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

  // Message boxes are only recorded here; a dialog takes the queued input, one piece a pump.
  bool OpenBox(const char*, const char*, int, int, bool, bool dialog) override { return dialog; }
  void ShowBox(const BYTE*, const PALETTEENTRY*) override {}
  bool PumpBox(const InputSink& sink) override {
    if (g_dialogInput.empty()) return false;
    testing::DialogInput input = g_dialogInput.front();
    g_dialogInput.pop_front();
    InputEvent event{InputEvent::CloseRequest};
    if (input.kind == testing::DialogInputKind::Click) {
      event.kind = InputEvent::ControlClick;
      event.control = input.value;
    } else if (input.kind == testing::DialogInputKind::Key) {
      event.kind = InputEvent::KeyDown;
      event.key = (WPARAM)input.value;
    }
    sink(event);
    return true;
  }
  void CloseBox() override {}
};

}  // namespace

Screen* NewHeadlessScreen() { return new HeadlessScreen; }

}  // namespace host

namespace host::testing {
void QueueDialogInput(const DialogInput& input) { g_dialogInput.push_back(input); }
void ClearDialogInput() { g_dialogInput.clear(); }
const Frame& LastFrame() {
  if (!g_frameLaidOut) {
    size_t width = (size_t)g_frame.width;
    g_frame.indices.resize(width * (size_t)g_frame.height);
    for (int y = 0; y < g_frame.height; y++)
      memcpy(&g_frame.indices[(size_t)y * width], g_presented.get() + (size_t)y * (size_t)g_presentedPitch, width);
    g_frameLaidOut = true;
  }
  return g_frame;
}
bool CursorVisible() { return g_cursorVisible; }
void SetRefreshRate(int hz) { g_refreshRate = hz; }
void SetFlipWaits(bool waits) {
  g_flipWaits = waits;
  g_flipPace = FlipPace();
}
}  // namespace host::testing
