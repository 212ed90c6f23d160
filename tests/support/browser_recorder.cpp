// A recording stand-in for xdg-open, for the tests of what the player hands to the browser.
#include "tests/support/browser_recorder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/paths.h"
#include "tests/support/poll.h"

namespace testsupport {

std::string MakeRecordingBrowser(const std::string& name) {
  std::string directory = ScratchDirectory(name);
  std::string script = directory + "/xdg-open";
  // The count on the first line, then every argument followed by a zero byte; written under a
  // temporary name and renamed, so that a reader never sees half a call.
  std::ofstream out(script);
  out << "#!/bin/sh\n"
         "dir=$(dirname \"$0\")\n"
         "printf '%s\\n' \"$#\" > \"$dir/part.$$\"\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$dir/part.$$\"; done\n"
         "mv \"$dir/part.$$\" \"$dir/call.$$\"\n";
  out.close();
  chmod(script.c_str(), 0755);
  return directory;
}

std::vector<std::vector<std::string>> RecordedBrowserCalls(const std::string& directory) {
  std::vector<std::vector<std::string>> calls;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return calls;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("call.", 0) != 0) continue;
    std::ifstream in(directory + "/" + name, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t newline = content.find('\n');
    if (newline == std::string::npos) continue;
    size_t count = std::stoul(content.substr(0, newline));
    std::vector<std::string> arguments;
    size_t at = newline + 1;
    while (at < content.size()) {
      size_t end = content.find('\0', at);
      if (end == std::string::npos) break;
      arguments.push_back(content.substr(at, end - at));
      at = end + 1;
    }
    if (arguments.size() != count) arguments.push_back("<recorded " + std::to_string(count) + " arguments>");
    calls.push_back(arguments);
  }
  closedir(dir);
  return calls;
}

std::vector<std::vector<std::string>> WaitForBrowserCalls(const std::string& directory, size_t count,
                                                          double timeoutSeconds) {
  std::vector<std::vector<std::string>> calls;
  PollUntil(timeoutSeconds, [&] {
    calls = RecordedBrowserCalls(directory);
    return calls.size() >= count;
  });
  return calls;
}

}  // namespace testsupport
