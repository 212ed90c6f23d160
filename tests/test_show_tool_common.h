// What the show tool's tests share: running the tool, files in a scratch directory, GIFs of every shape.
#pragma once

#include <dirent.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/gif.h"
#include "tests/support/fake_surface.h"
#include "tests/support/gif_maker.h"
#include "tests/support/gif_stream.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/under_asan.h"
#include "tools/show_writer.h"

namespace showtest {

using showwriter::Bytes;

inline std::string ToolPath() { return std::string(QB_BINARY_DIR) + "/quillbrook-show"; }

// A deadline that only a hung tool reaches: a preview in the sanitizer build on a loaded machine
// takes well over the usual 20 seconds.
constexpr double kToolSeconds = 120;

// AddressSanitizer reserves terabytes of address space for its shadow, so an address-space limit
// holds in the plain build only; the sanitizer build runs the same commands without it.
#if defined(QB_TEST_UNDER_ASAN)
constexpr bool kAddressSpaceLimitHolds = false;
#else
constexpr bool kAddressSpaceLimitHolds = true;
#endif

inline testsupport::ProcessResult RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), ToolPath());
  return testsupport::RunProcess(args, {}, kToolSeconds);
}

inline std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

inline Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  showwriter::ReadFile(path, bytes);
  return bytes;
}

// The picture as the player's own decoder puts it on a surface; empty when it fails.
inline std::vector<uint8_t> DecodeWithPlayer(const std::string& path, int width, int height, long dataOffset,
                                             long dataLength) {
  testsupport::FakeSurface surface(width, height, width + 3);
  if (DecodeGifImage(path.c_str(), &surface, width, height, dataOffset, dataLength) != 1 || surface.locks != 1 ||
      surface.unlocks != 1 || !surface.PaddingUntouched())
    return {};
  return surface.Pixels();
}

// GIF shapes that giflib can write but the player cannot take as they stand.
struct GifShape {
  bool localTable = false;   // the image brings its own colour table (the global one is all black)
  int left = 0, top = 0;     // where the image stands on a screen this much larger
  int gceTransparent = -1;   // a graphic control extension marking this index see-through
  bool secondImage = false;  // a second image after the first
  bool sortFlag = false;     // the image descriptor's sort bit set (packed byte 0x20)
  bool interlaced = false;
  bool noLeadingClear = false;  // the image data begins without a clear code
};

namespace detail {
inline int WriteTo(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
}  // namespace detail

inline Bytes EncodeShaped(const testsupport::Picture& picture, const GifShape& shape) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, detail::WriteTo, &error);
  const int colours = (int)picture.palette.size() / 3;
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  ColorMapObject* black = GifMakeMapObject(colours, nullptr);
  for (int i = 0; i < colours; i++) {
    map->Colors[i] = {picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};
    black->Colors[i] = {0, 0, 0};
  }
  bool ok = EGifPutScreenDesc(gif, picture.width + shape.left, picture.height + shape.top, map->BitsPerPixel, 0,
                              shape.localTable ? black : map) == GIF_OK;
  if (ok && shape.gceTransparent >= 0) {
    GifByteType gce[4] = {0x01, 0, 0, (GifByteType)shape.gceTransparent};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  }
  const int images = shape.secondImage ? 2 : 1;
  for (int n = 0; ok && n < images; n++) {
    ok = EGifPutImageDesc(gif, shape.left, shape.top, picture.width, picture.height, shape.interlaced,
                          shape.localTable ? map : nullptr) == GIF_OK;
    std::vector<int> rows;
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int p = 0; p < (shape.interlaced ? 4 : 1); p++)
      for (int y = shape.interlaced ? starts[p] : 0; y < picture.height; y += shape.interlaced ? steps[p] : 1)
        rows.push_back(y);
    for (int y : rows)
      if (ok) {
        auto* line = const_cast<GifPixelType*>(picture.pixels.data() + (size_t)y * picture.width);
        ok = EGifPutLine(gif, line, picture.width) == GIF_OK;
      }
  }
  GifFreeMapObject(map);
  GifFreeMapObject(black);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) return {};
  if (shape.sortFlag) {
    // The image separator is the first 0x2C after the global table and any extension.
    size_t at = 13 + 3 * (size_t)(2 << (out[10] & 7));
    while (at < out.size() && out[at] != 0x2C) at++;
    out[at + 9] |= 0x20;
  }
  if (shape.noLeadingClear) return testsupport::DropLeadingClearCode(out);
  return out;
}

}  // namespace showtest
