// A window of the test's own, made with Xlib on the test's X screen.
#include "tests/support/x_window.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace testsupport {

bool TestWindow::Open(XServer& x, int left, int top, int width, int height) {
  Close();
  Display* display = XOpenDisplay(x.display().c_str());
  if (!display) return false;
  unsigned long white = WhitePixel(display, DefaultScreen(display));
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), left, top, (unsigned)width, (unsigned)height,
                                      0, white, white);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  display_ = display;
  window_ = window;
  return true;
}

std::string TestWindow::IdText() const {
  char id[32];
  snprintf(id, sizeof id, "0x%lx", window_);
  return id;
}

// An error handler of its own for the look: a window that is gone is an answer, not an error that ends the test.
static int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool TestWindow::Exists(int* width, int* height) {
  if (!display_) return false;
  Display* display = (Display*)display_;
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  XWindowAttributes attributes;
  Status found = XGetWindowAttributes(display, window_, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!found) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

void TestWindow::Close() {
  if (!display_) return;
  Display* display = (Display*)display_;
  XDestroyWindow(display, window_);
  XCloseDisplay(display);
  display_ = nullptr;
  window_ = 0;
}

}  // namespace testsupport
