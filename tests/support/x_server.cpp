// Starts Xvfb on the first free display number of the tests' range.
#include "tests/support/x_server.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/paths.h"
#include "tests/support/poll.h"

namespace testsupport {
namespace {

const char kXvfb[] = "/usr/bin/Xvfb";
const char kDefaultRange[] = "20-59";

// Waits for the server to write its display number to the pipe; false when it ends first (the
// number is taken) or does not answer in time.
bool ReadyOnPipe(int fd, double seconds) {
  std::string answer;
  Deadline deadline(seconds);
  while (answer.find('\n') == std::string::npos && !deadline.Passed()) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    answer.append(buffer, (size_t)got);
  }
  return answer.find('\n') != std::string::npos;
}

}  // namespace

bool TestDisplayRange(int& first, int& last, std::string& error) {
  const char* setting = getenv("QB_TEST_DISPLAYS");
  std::string text = setting && *setting ? setting : kDefaultRange;
  char dash = 0, rest = 0;
  int n = sscanf(text.c_str(), "%d%c%d%c", &first, &dash, &last, &rest);
  if (n == 1) last = first;
  if ((n != 1 && (n != 3 || dash != '-')) || first < 0 || last < first) {
    error = "QB_TEST_DISPLAYS=" + text + " is not a range of display numbers such as 120-129";
    return false;
  }
  return true;
}

std::string XServer::Start(int width, int height, int depth, const std::string& logPath) {
  if (access(kXvfb, X_OK) != 0) return std::string(kXvfb) + " is missing: scripts/setup.sh installs it (xvfb)";
  int first = 0, last = 0;
  std::string error;
  if (!TestDisplayRange(first, last, error)) return error;
  logPath_ = logPath.empty() ? ScratchDirectory("xvfb") + "/xvfb.log" : logPath;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  // A loaded machine, or a range shared by many tests at once, can keep every number busy for a while.
  Deadline deadline(120);
  do {
    for (int n = first; n <= last; n++) {
      // A lock file says the number is taken; Xvfb would say so too, only slower.
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      int ready[2];
      if (pipe(ready) != 0) return "pipe failed";
      server_.Start({kXvfb, ":" + std::to_string(n), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                     "-displayfd", std::to_string(ready[1])},
                    MergedEnvironment({}), logPath_, ready[1]);
      close(ready[1]);
      bool answered = ReadyOnPipe(ready[0], 30);
      close(ready[0]);
      if (answered && Alive()) {
        display_ = ":" + std::to_string(n);
        return "";
      }
      server_.Stop();
    }
    PollPause();
  } while (!deadline.Passed());
  return "no Xvfb could start on a display of " + std::to_string(first) + "-" + std::to_string(last) +
         " (QB_TEST_DISPLAYS): " + Log();
}

std::string XServer::Log() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
