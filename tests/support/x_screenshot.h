// Screenshots of a test's X screen, read from xwd's dump of the root window.
//
//   testsupport::Screenshot shot;
//   std::string error;
//   ASSERT_TRUE(testsupport::TakeScreenshot(x, shot, error)) << error;
//   EXPECT_EQ(shot.At(0, 0), 0x08240Cu);                         // 0xRRGGBB
//   // or poll until one holds what the test waits for:
//   testsupport::WaitForScreenshot(x, 10, shot, [](const Screenshot& s) { return s.At(3, 12) == 0x000080; });
//
// The pixels are read through the dump's colour masks and byte order, so the colours are the
// screen's own whatever its layout (24 or 32 bits a pixel, TrueColor or DirectColor).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace testsupport {

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row by row, each 0xRRGGBB
  std::string path;              // the xwd file it was kept in, if any
  uint32_t At(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
  // The share of the pixels that have the colour, 0 to 1.
  double Share(uint32_t colour) const;
};

// Reads an xwd dump (the bytes of the file).
bool ReadXwd(const std::string& bytes, Screenshot& out, std::string& error);

// Dumps the root window and reads it; keepPath, when given, keeps the dump there (for a failure's message).
bool TakeScreenshot(XServer& x, Screenshot& out, std::string& error, const std::string& keepPath = "");

// Takes screenshots until one satisfies done or the deadline passes (or the server died); the last
// one stays in out. keepPath as for TakeScreenshot.
bool WaitForScreenshot(XServer& x, double seconds, Screenshot& out, const std::function<bool(const Screenshot&)>& done,
                       const std::string& keepPath = "");

}  // namespace testsupport
