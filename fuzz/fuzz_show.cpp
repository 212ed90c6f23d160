// Fuzz target: the input is a whole show file (block at offset 0), read as the player reads it at start-up.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/modes.h"
#include "image/gif.h"
#include "show/show_block.h"
#include "tests/support/fake_surface.h"

namespace {

// One file per fuzzing process, rewritten for every input.
const std::string& ShowPath() {
  static const std::string path = [] {
    const char* dir = getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/qb_fuzz_" + std::to_string(getpid()) + ".scr";
    if (p.size() >= sizeof g_dataPath) p = "/tmp/qb_fuzz_" + std::to_string(getpid()) + ".scr";
    return p;
  }();
  return path;
}

struct RemoveShow {
  ~RemoveShow() { unlink(ShowPath().c_str()); }
} g_removeShow;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ShowPath();
  FILE* file = ::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) fwrite(data, 1, size, file);
  fclose(file);
  snprintf(g_dataPath, sizeof g_dataPath, "%s", path.c_str());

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
