// Host stand-in internals shared between its files (never included by system code).
#pragma once

#include <string>

namespace host {

// The argument text that the Windows C runtime hands to WinMain: the command line without the
// program name (quoted or not) and without the blanks and control characters after it.
const char* ArgumentText(const char* wholeLine);

// Sets GetCommandLineA's text from the process's own path and arguments, as Windows forms it, once
// the display-mode conventions are taken out (display_mode.h).
void SetProcessCommandLine(int argc, char** argv);

// A Windows file name as a host path: backslashes become slashes and trailing blanks go.
std::string HostPath(const char* windowsName);

// A host path in the Windows form the system expects: slashes become backslashes.
std::string WindowsPath(const std::string& hostPath);

}  // namespace host
