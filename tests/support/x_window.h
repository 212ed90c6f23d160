// A window of the test's own on its X screen, for a program to draw into (as a framework's window).
//
//   testsupport::TestWindow window;
//   ASSERT_TRUE(window.Open(x, 40, 30, 150, 100));
//   RunProcess({player, "--window-id", window.IdText()}, ...);
#pragma once

#include <string>

#include "tests/support/x_server.h"

namespace testsupport {

class TestWindow {
 public:
  TestWindow() = default;
  ~TestWindow() { Close(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // A mapped white window at (left, top), width x height, that no window manager moves; false when
  // the X server cannot be reached.
  bool Open(XServer& x, int left, int top, int width, int height);
  // Its id as "0x..."; the frameworks pass it so.
  std::string IdText() const;
  // Whether it still exists, and its size.
  bool Exists(int* width, int* height);
  void Close();

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace testsupport
