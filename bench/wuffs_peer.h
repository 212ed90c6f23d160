/* Wuffs's GIF decoding of one image into palette indices, for the decoder benchmarks. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the first frame was decoded into pixels: the palette (1,024 bytes), then width x height
   indices row by row. */
int WuffsDecodeGif(const uint8_t* data, size_t length, uint8_t* pixels, size_t capacity, uint8_t* work,
                   size_t workCapacity, uint32_t* width, uint32_t* height);

#ifdef __cplusplus
}
#endif
