// Host screen backend without a window: presented frames are kept in memory; also picks the process's backend.
#include <chrono>
#include <thread>

#include "platform/host/screen.h"
#include "platform/host/testing.h"

namespace host {
namespace {

testing::Frame g_frame;
bool g_cursorVisible = true;
bool g_headlessAsked = false;
bool g_chosen = false;
Screen* g_screen = nullptr;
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
  void SetCursorVisible(bool visible) override { g_cursorVisible = visible; }
  void Pump(InputSink) override {}
  void Wait(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace

Screen* NewHeadlessScreen() { return new HeadlessScreen; }

Screen* GetScreen() {
  if (g_chosen) return g_screen;
  g_chosen = true;
  const char* asked = getenv("QB_HOST_SCREEN");
  if (g_headlessAsked || (asked && strcmp(asked, "headless") == 0))
    g_screen = NewHeadlessScreen();
  else
    g_screen = NewSdlScreen();
  return g_screen;
}

}  // namespace host

namespace host::testing {
void UseHeadlessScreen() {
  if (g_chosen && g_screen) return;
  g_headlessAsked = true;
  g_chosen = false;
}
const Frame& LastFrame() { return g_frame; }
bool CursorVisible() { return g_cursorVisible; }
}  // namespace host::testing
