// Host stand-in: X errors about the display mode's window, turned from an exit into a flag.
#include "platform/host/foreign_window.h"

#include <X11/Xlib.h>

namespace host {
namespace {

unsigned long g_window = 0;
bool g_gone = false;
XErrorHandler g_previous = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  bool ours = g_window && error->resourceid == g_window;
  if (ours && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_gone = true;
    return 0;
  }
  // Every other error is handled as before (Xlib's default reports it and ends the process).
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void WatchForeignWindow(unsigned long window) {
  g_window = window;
  if (!g_previous) g_previous = XSetErrorHandler(OnXError);
}

bool ForeignWindowGone() { return g_gone; }

}  // namespace host
