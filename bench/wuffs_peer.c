/* Wuffs's GIF decoder as a peer of the benchmarks: built only when QB_WUFFS_C names its release file. */
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#include QB_WUFFS_C

#include "bench/wuffs_peer.h"

static wuffs_gif__decoder g_decoder;

int WuffsDecodeGif(const uint8_t* data, size_t length, uint8_t* pixels, size_t capacity, uint8_t* work,
                   size_t workCapacity, uint32_t* width, uint32_t* height) {
  wuffs_base__status status = wuffs_gif__decoder__initialize(&g_decoder, sizeof g_decoder, WUFFS_VERSION,
                                                             WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
  if (status.repr) return 0;
  wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader((uint8_t*)data, length, true);
  wuffs_base__image_config config;
  status = wuffs_gif__decoder__decode_image_config(&g_decoder, &config, &source);
  if (status.repr) return 0;
  *width = wuffs_base__pixel_config__width(&config.pixcfg);
  *height = wuffs_base__pixel_config__height(&config.pixcfg);
  /* Palette indices, one byte a pixel, as the player's decoder writes them; the palette itself takes
     the first 1,024 bytes of the buffer. */
  wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, *width, *height);
  wuffs_base__pixel_buffer buffer;
  status =
      wuffs_base__pixel_buffer__set_from_slice(&buffer, &config.pixcfg, wuffs_base__make_slice_u8(pixels, capacity));
  if (status.repr) return 0;
  if (wuffs_gif__decoder__workbuf_len(&g_decoder).max_incl > workCapacity) return 0;
  status = wuffs_gif__decoder__decode_frame(&g_decoder, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                            wuffs_base__make_slice_u8(work, workCapacity), NULL);
  return status.repr == NULL;
}
