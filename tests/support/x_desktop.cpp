// The desktop of a test's X screen, through Xlib.
#include "tests/support/x_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/poll.h"

namespace testsupport {

// Paints, probes and reads the root window of a test's X screen over a single Xlib connection. The
// connection is stored as void*, which keeps Xlib's types out of the header. Open has to succeed
// before any other method is called, since they use the connection without checking it; the
// destructor closes it if there is one.
Desktop::~Desktop() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool Desktop::Open(XServer& x) {
  display_ = XOpenDisplay(x.display().c_str());
  return display_ != nullptr;
}

void Desktop::Paint(uint32_t rgb) {
  Display* display = static_cast<Display*>(display_);
  XSetWindowBackground(display, DefaultRootWindow(display), rgb);
  // A new background shows only once the window is cleared. The sync then waits until the server
  // has done both, so that other connections see the colour too.
  XClearWindow(display, DefaultRootWindow(display));
  XSync(display, False);
}

bool Desktop::Managed() {
  Display* display = static_cast<Display*>(display_);
  return XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
}

bool Desktop::MapsNewWindows(double seconds) {
  Display* display = static_cast<Display*>(display_);
  Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XMapWindow(display, probe);
  XSync(display, False);
  // With a window manager the map request goes to it first, so the window may become viewable some
  // time after the sync.
  bool mapped = PollUntil(seconds, [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(display, probe, &a) && a.map_state == IsViewable;
  });
  XDestroyWindow(display, probe);
  XSync(display, False);
  return mapped;
}

std::vector<uint32_t> Desktop::Look(int step) {
  Display* display = static_cast<Display*>(display_);
  Window root = DefaultRootWindow(display);
  XWindowAttributes a;
  std::vector<uint32_t> grid;
  if (!XGetWindowAttributes(display, root, &a)) return grid;
  XImage* image = XGetImage(display, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) return grid;
  // Rows come one after another: 640x480 with step 8 gives 80 * 60 = 4800 entries. The step must
  // be positive or the loops never end.
  for (int y = 0; y < a.height; y += step)
    for (int x = 0; x < a.width; x += step) grid.push_back((uint32_t)(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  return grid;
}

}  // namespace testsupport
