// Host stand-in internals: the framework's window that a display mode draws into, and its going away.
#pragma once

namespace host {

// From now on an X error about the window (it was destroyed while the show still draws into it, as a
// settings dialog's preview can be) no longer ends the process with Xlib's exit code 1:
// ForeignWindowGone() then holds, and the screen ends the show as when its window is closed.
void WatchForeignWindow(unsigned long window);
bool ForeignWindowGone();

}  // namespace host
