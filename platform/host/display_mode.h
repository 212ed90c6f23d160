// Host stand-in internals: the player as a display mode of an X screen-saver framework.
#pragma once

#include <string>
#include <vector>

namespace host {

// The X window a display mode draws into, chosen from the framework's arguments and variable.
struct SaverTarget {
  bool given = false;    // a display mode: draw into this window, take no input of its own
  bool root = false;     // the root window (-root without $XSCREENSAVER_WINDOW)
  unsigned long id = 0;  // the window when not root
};

struct HostArguments {
  SaverTarget target;
  std::vector<std::string> system;  // the arguments the system's command line is formed from
};

// Recognises -root, --root, -window-id ID, --window-id ID, --window-id=ID (decimal or 0x hex) and
// the variable's value (null when unset), and forms the system's arguments.
HostArguments ReadHostArguments(const std::vector<std::string>& args, const char* windowVariable);

// The window the screen draws into; not given unless the process is a display mode.
void SetSaverTarget(const SaverTarget& target);
const SaverTarget& GetSaverTarget();

// SIGTERM, the framework's way to end a mode, becomes a close of the saver window.
void InstallTerminationHandler();
bool TerminationRequested();
// Whether the saver window is open (user.cpp tells): without it a SIGTERM ends the program at once.
void NoteSaverWindow(bool open);

}  // namespace host
