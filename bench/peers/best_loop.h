// The best plain loop for the 1080p present, the scaler's bound: a 640 x 480 frame through its palette
// into the 1440 x 1080 picture at x 240 of a 1920 x 1080 image, 4 columns to 9 and 4 rows to 9. Each
// frame row is expanded once, straight into the picture (three shuffles' worth of stores for four
// pixels), and the rows that repeat it are copies; the bars are not its work (written once, before).
#pragma once

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

inline void BestLoop(const uint8_t* frame, const uint32_t* colours, uint32_t* image, size_t pitch) {
  for (int row = 0; row < 480; row++) {
    int first = (row * 9 + 3) / 4, end = ((row + 1) * 9 + 3) / 4;  // the picture rows nearest to it
    uint32_t* out = image + (size_t)first * pitch + 240;
    const uint8_t* in = frame + (size_t)row * 640;
    for (int x = 0; x < 640; x += 4, out += 9) {
      uint32_t d = colours[in[x + 3]];
      __m128i v = _mm_set_epi32((int)d, (int)colours[in[x + 2]], (int)colours[in[x + 1]], (int)colours[in[x]]);
      _mm_storeu_si128((__m128i*)out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));        // a a a b
      _mm_storeu_si128((__m128i*)(out + 4), _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 2, 1)));  // b c c d
      out[8] = d;
    }
    const uint32_t* expanded = image + (size_t)first * pitch + 240;
    for (int y = first + 1; y < end; y++) memcpy(image + (size_t)y * pitch + 240, expanded, 1440 * 4);
  }
}
