// What tests may do that the platform cannot: set what the platform reports, and read what was asked of it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host::testing {

// Command line and system directory.
void SetCommandLine(const char* wholeLine);  // what GetCommandLineA gives; nullptr restores the real one
void SetSystemDirectory(const char* directory);  // nullptr restores the default

// Message boxes: every call is recorded; in tests none is shown.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  UINT type;
  HWND owner;
};
const std::vector<MessageBoxCall>& MessageBoxCalls();
void ClearMessageBoxCalls();

}  // namespace host::testing
