// Peer of the running show: an SDL program that only fills its full-screen window and presents,
// on SDL's default renderer with vsync asked for, as a plain SDL program does. It ends after the
// frames its argument asks for (default 1200).
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
  long frames = argc > 1 ? atol(argv[1]) : 1200;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer-fill", 0, 0, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) return 1;
  for (long frame = 0; frame < frames; frame++) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, (Uint8)frame, 12, 36, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
