// Input and windows on a test's X screen, through xdotool and xwininfo.
//
//   testsupport::Xdotool(x, {"key", "a"});                         // true when xdotool succeeded
//   std::string id;
//   ASSERT_TRUE(testsupport::WaitForWindow(x, "^QuillbrookAnimator$", 30, &id)) << x.Log();
//
// Each call is one program run with a deadline of its own. The waits poll (see poll.h) and give up
// early when the X server has died. Keys go to the window with the focus; with no window manager a
// newly mapped window takes it, and xdotool needs no extra step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace testsupport {

// One xdotool call on the server's screen; true when it succeeded.
bool Xdotool(XServer& x, const std::vector<std::string>& arguments);
// The same, with what it printed.
ProcessResult RunXdotool(XServer& x, const std::vector<std::string>& arguments);

// Ids of the visible windows whose name (title) matches the regular expression.
std::vector<std::string> FindWindows(XServer& x, const std::string& nameRegex);
// Ids of the visible windows whose X class matches it.
std::vector<std::string> FindWindowsOfClass(XServer& x, const std::string& classRegex);
// Polls for a visible window by name; its id in *id. False at the deadline or when the server died.
bool WaitForWindow(XServer& x, const std::string& nameRegex, double seconds, std::string* id = nullptr);
// Polls until no visible window has the name.
bool WaitForNoWindow(XServer& x, const std::string& nameRegex, double seconds);

struct WindowBox {
  int x = -1, y = -1, width = 0, height = 0;
};
// The window's place on the screen and its size; false when it is gone.
bool WindowGeometry(XServer& x, const std::string& id, WindowBox& box);

// The pointer's position; false when xdotool could not say.
bool PointerPosition(XServer& x, int& px, int& py);
// The same as xdotool says it ("x:11 y:0 screen:0 window:..."), for failure messages.
std::string PointerLocation(XServer& x);
// The screen's window tree (xwininfo -root -tree), for failure messages.
std::string WindowTree(XServer& x);

// Presses a key, then again each second, until done() holds or the deadline passes: a key that
// comes while a new window is still being mapped reaches no window. False also when xdotool fails.
bool PressUntil(XServer& x, const std::string& key, const std::function<bool()>& done, double seconds);

}  // namespace testsupport
