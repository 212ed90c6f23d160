// Decoding a 619 x 479 noisy 256-colour GIF: the player's decoder into a surface, and giflib's DGifSlurp.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "image/gif.h"
#include "tests/support/fake_surface.h"
#include "tests/support/gif_maker.h"

namespace {

const int kWidth = 619, kHeight = 479;

// The GIF in a file of its own, made once per run; both decoders read it from the page cache.
const std::string& GifPath(size_t* length = nullptr) {
  static size_t size = 0;
  static const std::string path = [] {
    testsupport::Picture picture = testsupport::MakePicture(kWidth, kHeight, 8, true, 2024);
    std::vector<uint8_t> gif = testsupport::EncodeGif(picture);
    size = gif.size();
    std::string name = "/tmp/qb_bench_" + std::to_string(getpid()) + ".gif";
    FILE* file = ::fopen(name.c_str(), "wb");
    if (file) {
      fwrite(gif.data(), 1, gif.size(), file);
      fclose(file);
    }
    return name;
  }();
  if (length) *length = size;
  return path;
}

struct RemoveGif {
  ~RemoveGif() { unlink(GifPath().c_str()); }
} g_removeGif;

void BM_DecodeGifImage(benchmark::State& state) {
  size_t length = 0;
  const std::string& path = GifPath(&length);
  testsupport::FakeSurface surface(kWidth, kHeight, 640);
  for (auto _ : state) {
    int result = DecodeGifImage(path.c_str(), &surface, kWidth, kHeight, 0, (LONG)length);
    if (result != 1) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight);
  state.counters["gif_bytes"] = (double)length;
}
BENCHMARK(BM_DecodeGifImage)->Unit(benchmark::kMillisecond);

void BM_GiflibDGifSlurp(benchmark::State& state) {
  const std::string& path = GifPath();
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    if (gif) {
      benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
      DGifCloseFile(gif, &error);
    }
  }
  state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GiflibDGifSlurp)->Unit(benchmark::kMillisecond);

}  // namespace
