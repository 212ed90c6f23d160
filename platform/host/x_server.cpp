// Host stand-in: the X server below SDL: a lost connection turned from an exit into a flag, direct rendering.
#include "platform/host/x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

Display* g_watched = nullptr;  // the connection of SDL's windows
volatile bool g_lost = false;

// After the handler below, Xlib calls the connection's exit handler; this one lets the program go on,
// and Xlib answers every later call on that connection at once, without waiting.
void KeepRunning(Display*, void*) {}

int OnConnectionLost(Display* display) {
  g_lost = true;
  // SDL keeps a second connection of its own (for waking its event wait) that cannot be reached from
  // here: Xlib would end the process with 1 right after this handler, so it ends now with 0, as a
  // closed window ends it. The server has gone; there is nothing left on the screen to give back.
  if (display != g_watched) {
    fflush(stdout);
    fflush(stderr);
    _exit(0);
  }
  return 0;
}

// The window's X display and window; false when it is not an X window.
bool X11Of(SDL_Window* window, Display** display, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

}  // namespace

void WatchXConnection(SDL_Window* window) {
  Display* display;
  Window xwindow;
  if (g_watched || !X11Of(window, &display, &xwindow)) return;
  g_watched = display;
  XSetIOErrorHandler(OnConnectionLost);
  XSetIOErrorExitHandler(g_watched, KeepRunning, nullptr);
}

bool XConnectionLost() { return g_lost; }

bool DirectRenderingOffered(SDL_Window* window) {
  Display* display;
  Window xwindow;
  if (!X11Of(window, &display, &xwindow)) return true;
  int opcode, event, error;
  return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

void SetBlackBackground(SDL_Window* window) {
  Display* display;
  Window xwindow;
  if (!X11Of(window, &display, &xwindow)) return;
  // 0 is black in every TrueColor visual, whichever the window has.
  XSetWindowBackground(display, xwindow, 0);
}

}  // namespace host
