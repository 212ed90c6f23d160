// Host stand-in internals: the SDL screen's watch over its X connection, so that losing it ends the show.
#pragma once

struct SDL_Window;

namespace host {

// Once called for a window on X: a lost connection to the X server no longer ends the process at
// once (Xlib's default, with exit code 1); XConnectionLost() then holds, and the screen ends the run
// as when its window is closed. Windows of other video drivers are left alone.
void WatchXConnection(SDL_Window* window);
bool XConnectionLost();

}  // namespace host
