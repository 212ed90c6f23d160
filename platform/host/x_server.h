// Host stand-in internals: what the SDL screen asks of the X server itself, below SDL.
#pragma once

struct SDL_Window;

namespace host {

// Once called for a window on X: a lost connection to the X server no longer ends the process at
// once (Xlib's default, with exit code 1); XConnectionLost() then holds, and the screen ends the run
// as when its window is closed. Windows of other video drivers are left alone.
void WatchXConnection(SDL_Window* window);
bool XConnectionLost();

// Whether the X server of the window offers direct rendering (DRI2 or DRI3). Without it GL on that
// server can only be a software rasteriser (Xvfb, Xvnc). True for windows not on X: no answer here.
bool DirectRenderingOffered(SDL_Window* window);

// Gives the window of X a black background, so that any part of it not yet drawn shows black (the
// saver's class brush) rather than whatever lies beneath it. Windows of other drivers are left alone.
void SetBlackBackground(SDL_Window* window);

}  // namespace host
