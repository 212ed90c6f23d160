// Peer of the running show: an SDL program that expands a 640 x 480 8-bit frame through a palette
// into a streaming texture and presents it scaled to its full-screen window on SDL's software
// renderer, sleeping to each 60 Hz deadline. It ends after the frames its argument asks for
// (default 1200).
#include <SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  long frames = argc > 1 ? atol(argv[1]) : 1200;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer-expand", 0, 0, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
  if (!texture) return 1;
  SDL_RenderSetLogicalSize(renderer, 640, 480);
  std::vector<uint8_t> indices(640 * 480);
  uint32_t palette[256];
  for (int i = 0; i < 256; i++) palette[i] = 0xFF000000u | (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | 36;
  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  for (long frame = 0; frame < frames; frame++) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    for (size_t i = 0; i < indices.size(); i++) indices[i] = (uint8_t)(i / 640 + frame);
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 480; y++) {
        uint32_t* out = (uint32_t*)((uint8_t*)pixels + (size_t)y * pitch);
        const uint8_t* in = &indices[(size_t)y * 640];
        for (int x = 0; x < 640; x++) out[x] = palette[in[x]];
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    due.tv_nsec += 16666667;
    if (due.tv_nsec >= 1000000000) {
      due.tv_sec++;
      due.tv_nsec -= 1000000000;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
