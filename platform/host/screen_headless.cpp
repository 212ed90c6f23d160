// Host screen backend without a window: presented frames are kept in memory, dialogs answer scripted input.
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {

testing::Frame g_frame;
bool g_cursorVisible = true;
int g_refreshRate = testing::kHeadlessRefresh;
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
  // No pacing: a headless run goes as fast as it can. The copy reuses its buffer, so a frame allocates nothing.
  void Present(const BYTE* pixels, LONG pitch, int width, int height, const PALETTEENTRY* palette, bool) override {
    g_frame.width = width;
    g_frame.height = height;
    g_frame.indices.resize((size_t)width * (size_t)height);
    for (int y = 0; y < height; y++)
      memcpy(&g_frame.indices[(size_t)y * width], pixels + (size_t)y * pitch, (size_t)width);
    memcpy(g_frame.palette, palette, sizeof g_frame.palette);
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
const Frame& LastFrame() { return g_frame; }
bool CursorVisible() { return g_cursorVisible; }
void SetRefreshRate(int hz) { g_refreshRate = hz; }
}  // namespace host::testing
