// Peer of the player's start-up to its first frame: a program that does nothing but show one grey frame
// the simplest way, in a full-screen window's own framebuffer through SDL, and end. It is linked with
// every library the player loads on an X screen (SDL, X11, fontconfig, FreeType), so that it maps them
// all as the player does before its first frame.
#include <SDL.h>

int main() {
  // As the player asks: the window system's own framebuffer, not one made through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer-first-frame", 0, 0, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 128, 128, 128));
  SDL_UpdateWindowSurface(window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
