// The desktop of a test's X screen, seen through a connection of the test's own: its colour, whether a
// window manager has taken it and maps new windows, and quick looks at the whole screen (many a second, so that a brief
// flash is seen, where xwd takes a tenth of a second or more).
//
//   testsupport::Desktop desktop;
//   ASSERT_TRUE(desktop.Open(x));
//   desktop.Paint(0x336699);
//   std::vector<uint32_t> grid = desktop.Look(8);   // every 8th pixel of every 8th row, 0xRRGGBB
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/x_server.h"

namespace testsupport {

class Desktop {
 public:
  Desktop() = default;
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Open(XServer& x);
  // The root window's background, on a 24-bit TrueColor screen.
  void Paint(uint32_t rgb);
  // Whether a window manager has taken the screen (it owns the WM_S0 selection).
  bool Managed();
  // Whether a new window is mapped within the given time: a manager that owns the screen may still be
  // starting, and one starting drops the map requests that come before it is ready, leaving such a
  // window unmapped for ever. The probe window is destroyed again; its frame may stay a moment.
  bool MapsNewWindows(double seconds);
  // The screen's colours at every step-th pixel of every step-th row; empty when it cannot be read.
  std::vector<uint32_t> Look(int step);

 private:
  void* display_ = nullptr;
};

}  // namespace testsupport
