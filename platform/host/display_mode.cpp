// Host stand-in: the conventions of X screen-saver frameworks (the window to draw into, SIGTERM).
#include "platform/host/display_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {
namespace {

SaverTarget g_target;
volatile sig_atomic_t g_terminationRequested = 0;
volatile sig_atomic_t g_saverWindowOpen = 0;

// A window id as the frameworks write it: decimal, or hexadecimal after 0x. Anything else is no id.
bool ParseWindowId(const std::string& text, unsigned long* id) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string digits = text.substr(hex ? 2 : 0);
  if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  errno = 0;
  unsigned long value = strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0 || value == 0) return false;
  *id = value;
  return true;
}

bool IsNumber(const std::string& text) {
  size_t i = text.find_first_not_of(':');
  if (i == std::string::npos || i == text.size()) return false;
  return text.find_first_not_of("0123456789", i) == std::string::npos;
}

// The switches that carry a window handle after them: preview, password and configure.
bool TakesNumber(const std::string& text) {
  if (text.size() != 2 || (text[0] != '/' && text[0] != '-')) return false;
  char letter = (char)(text[1] | 0x20);
  return letter == 'p' || letter == 'a' || letter == 'c';
}

void OnTerminate(int) {
  g_terminationRequested = 1;
  // Without the saver window there is no show to close: the program ends as its boxes' close would.
  if (!g_saverWindowOpen) _exit(0);
}

}  // namespace

HostArguments ReadHostArguments(const std::vector<std::string>& args, const char* windowVariable) {
  HostArguments result;
  bool root = false, windowGiven = false;
  unsigned long window = 0;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a == "-root" || a == "--root") {
      root = true;
    } else if (a == "-window-id" || a == "--window-id") {
      windowGiven = true;
      if (i + 1 < args.size()) ParseWindowId(args[++i], &window);
    } else if (a.rfind("--window-id=", 0) == 0 || a.rfind("-window-id=", 0) == 0) {
      windowGiven = true;
      ParseWindowId(a.substr(a.find('=') + 1), &window);
    } else {
      rest.push_back(a);
    }
  }
  unsigned long variable = 0;
  bool variableGiven = windowVariable && *windowVariable;
  if (variableGiven) ParseWindowId(windowVariable, &variable);

  if (root || windowGiven || variableGiven) {
    // The window named on the command line first (the settings' preview names its own), then the
    // framework's variable; -root alone draws on the root window. An id that does not parse names
    // no window, and the show has nowhere to appear.
    result.target.given = true;
    result.target.id = window ? window : variable;
    result.target.root = !windowGiven && !variableGiven;
    // A display mode is the show, full screen in the window; the framework's other options (its
    // hacks' -fps, -visual and the like) mean nothing to the player.
    result.system = {"/s"};
    return result;
  }
  // The system reads a switch and, after preview, password or configure, a window handle; any
  // further argument would end up in the player's own path, so it is left out.
  if (!rest.empty()) result.system.push_back(rest[0]);
  if (rest.size() > 1 && TakesNumber(rest[0]) && IsNumber(rest[1])) result.system.push_back(rest[1]);
  return result;
}

void SetSaverTarget(const SaverTarget& target) { g_target = target; }
const SaverTarget& GetSaverTarget() { return g_target; }

void InstallTerminationHandler() {
  struct sigaction action = {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}

bool TerminationRequested() { return g_terminationRequested != 0; }

void NoteSaverWindow(bool open) { g_saverWindowOpen = open ? 1 : 0; }

}  // namespace host
