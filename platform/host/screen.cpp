// Host screen: the one chooser of the backend for frames and boxes, and the count of presented frames.
#include "platform/host/screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"

namespace host {
namespace {

bool g_headlessAsked = false;
bool g_chosen = false;
Screen* g_screen = nullptr;

int g_presents = 0;
long g_frameLimit = -1;  // QB_HOST_FRAMES: a run ends after this many presents; -1 none
bool g_closeRequested = false;
std::function<void(int)> g_presentObserver;

}  // namespace

Screen* GetScreen() {
  if (g_chosen) return g_screen;
  g_chosen = true;
  const char* frames = getenv("QB_HOST_FRAMES");
  if (g_frameLimit < 0 && frames && *frames) g_frameLimit = atol(frames);
  const char* asked = getenv("QB_HOST_SCREEN");
  if (g_headlessAsked || (asked && strcmp(asked, "headless") == 0))
    g_screen = NewHeadlessScreen();
  else
#ifdef __EMSCRIPTEN__
    g_screen = NewWebScreen();
#else
    g_screen = NewSdlScreen();
#endif
  return g_screen;
}

void ReleaseScreen() {
  delete g_screen;
  g_screen = nullptr;
  g_chosen = false;
}

void FramePresented() {
  g_presents++;
  if (g_frameLimit >= 0 && g_presents >= g_frameLimit && !g_closeRequested) {
    g_closeRequested = true;
    RequestScreenWindowClose();
  }
  if (g_presentObserver) g_presentObserver(g_presents);
}

}  // namespace host

namespace host::testing {
void UseHeadlessScreen() {
  if (g_chosen && g_screen) return;
  g_headlessAsked = true;
  g_chosen = false;
}
int PresentedFrames() { return g_presents; }
void SetFrameLimit(long frames) {
  g_frameLimit = frames;
  g_presents = 0;
  g_closeRequested = false;
}
void SetPresentObserver(std::function<void(int frame)> observer) { g_presentObserver = std::move(observer); }
}  // namespace host::testing
