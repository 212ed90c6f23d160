// Host stand-in for MessageBoxA: a real box when a screen is there, the caption and text on stderr always.
#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/host/testing.h"

namespace host {
namespace {
std::vector<testing::MessageBoxCall> g_calls;

bool ScreenAvailable() {
  const char* screen = getenv("QB_HOST_SCREEN");
  if (screen && strcmp(screen, "headless") == 0) return false;
  return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}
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
  if (host::ScreenAvailable()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, NULL);
  return IDOK;
}
