// Fuzz target: the input is a whole show file (block at offset 0), read as the player reads it at start-up.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "image/gif.h"
#include "show/show_block.h"
#include "tests/support/fake_surface.h"

namespace {

// The input as a file in memory: one per process, rewritten for every input and opened by the
// system through /proc/self/fd as any show file, so that a run writes nothing to disk and leaves
// nothing behind.
int ShowFile() {
  static const int fd = memfd_create("qb_fuzz_show", 0);
  if (fd < 0) abort();
  return fd;
}

void WriteShow(const uint8_t* data, size_t size) {
  int fd = ShowFile();
  if (ftruncate(fd, 0) != 0) abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
    if (n <= 0) abort();
    done += (size_t)n;
  }
  snprintf(g_dataPath, sizeof g_dataPath, "/proc/self/fd/%d", fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteShow(data, size);

  if (ReadShowHeader() != 1) return 0;
  const ImageRecord& image = g_showHeader.images[0];
  // Whatever the record's type says, the decoder gets to see the data. The last input byte chooses
  // how much wider than the picture the surface's rows are.
  int padding = size ? data[size - 1] % 8 : 0;
  testsupport::FakeSurface surface(image.width, image.height, image.width + padding);
  DecodeGifImage(g_dataPath, &surface, image.width, image.height, image.dataOffset, image.dataLength);
  if (surface.locks != surface.unlocks || !surface.PaddingUntouched()) abort();

  PALETTEENTRY palette[256] = {};
  LoadGifPalette(g_dataPath, palette, image.dataOffset);
  for (const PALETTEENTRY& entry : palette)
    if (entry.peFlags != 0) abort();
  return 0;
}
