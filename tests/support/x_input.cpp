// xdotool and xwininfo on a test's X screen.
#include "tests/support/x_input.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/poll.h"

namespace testsupport {
namespace {

// Works the windows, keys and pointer of a test's X screen by running xdotool and xwininfo and
// reading what they print. RunOn is the one way to both programs and points them at the test's
// server through DISPLAY. The waits repeat whole searches until the answer fits. Nothing is
// remembered between calls, so a window may vanish between being found and being measured.
ProcessResult RunOn(XServer& x, const char* program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, {"DISPLAY=" + x.display()}, 10);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

ProcessResult RunXdotool(XServer& x, const std::vector<std::string>& arguments) {
  return RunOn(x, "/usr/bin/xdotool", arguments);
}

bool Xdotool(XServer& x, const std::vector<std::string>& arguments) {
  ProcessResult r = RunXdotool(x, arguments);
  return r.exited && r.exitCode == 0;
}

// The exit status is not passed on: an empty list means either no match or a search that failed.
std::vector<std::string> FindWindows(XServer& x, const std::string& nameRegex) {
  return Lines(RunXdotool(x, {"search", "--onlyvisible", "--name", nameRegex}).out);
}

std::vector<std::string> FindWindowsOfClass(XServer& x, const std::string& classRegex) {
  return Lines(RunXdotool(x, {"search", "--onlyvisible", "--class", classRegex}).out);
}

bool WaitForWindow(XServer& x, const std::string& nameRegex, double seconds, std::string* id) {
  std::vector<std::string> ids;
  PollUntil(seconds, [&] {
    // Returning true only ends the polling. The list is still empty then, so the check below
    // reports failure.
    if (!x.Alive()) return true;
    ids = FindWindows(x, nameRegex);
    return !ids.empty();
  });
  if (ids.empty()) return false;
  if (id) *id = ids[0];
  return true;
}

bool WaitForNoWindow(XServer& x, const std::string& nameRegex, double seconds) {
  // On a dead server the search finds nothing, which would look like a closed window; Alive()
  // keeps that from counting as success.
  return PollUntil(seconds, [&] { return x.Alive() && FindWindows(x, nameRegex).empty(); });
}

bool WindowGeometry(XServer& x, const std::string& id, WindowBox& box) {
  ProcessResult r = RunOn(x, "/usr/bin/xwininfo", {"-id", id});
  if (!r.exited || r.exitCode != 0) return false;
  auto value = [&](const std::string& label) {
    // Reads the number after the first place the label occurs; atoi skips the blanks between, so
    // "Width: 640" gives 640. A missing label gives -1.
    size_t at = r.out.find(label);
    return at == std::string::npos ? -1 : atoi(r.out.c_str() + at + label.size());
  };
  box.x = value("Absolute upper-left X:");
  box.y = value("Absolute upper-left Y:");
  box.width = value("Width:");
  box.height = value("Height:");
  // Only the size decides, because a window partly off the screen can truly have a negative
  // position.
  return box.width > 0 && box.height > 0;
}

std::string PointerLocation(XServer& x) {
  std::string out = RunXdotool(x, {"getmouselocation"}).out;
  return out.substr(0, out.find('\n'));
}

bool PointerPosition(XServer& x, int& px, int& py) {
  return sscanf(PointerLocation(x).c_str(), "x:%d y:%d", &px, &py) == 2;
}

std::string WindowTree(XServer& x) { return RunOn(x, "/usr/bin/xwininfo", {"-root", "-tree"}).out; }

bool PressUntil(XServer& x, const std::string& key, const std::function<bool()>& done, double seconds) {
  // Each press is given up to a second to take effect before the next, so the key may arrive
  // several times and has to be one that can be repeated. The last check of done() also covers a
  // deadline that passed before any press.
  Deadline deadline(seconds);
  while (!deadline.Passed()) {
    if (!Xdotool(x, {"key", key})) return false;
    if (PollUntil(1, done)) return true;
  }
  return done();
}

}  // namespace testsupport
