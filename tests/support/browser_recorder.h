// A recording stand-in for xdg-open: a script that writes down the arguments of every call it gets.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh scratch directory holding an executable "xdg-open" that records its calls there.
std::string MakeRecordingBrowser(const std::string& name);

// The argument lists of the calls recorded so far, in no particular order.
std::vector<std::vector<std::string>> RecordedBrowserCalls(const std::string& directory);

// Polls until at least count calls are recorded or the deadline passes; gives the calls seen.
std::vector<std::vector<std::string>> WaitForBrowserCalls(const std::string& directory, size_t count,
                                                          double timeoutSeconds = 10);

}  // namespace testsupport
