// Decoding GIFs of five kinds of picture: the player's decoder into a surface, beside giflib's DGifSlurp,
// stb_image and (when built with QB_WUFFS_C) Wuffs, each reading the same file, in one run.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/gif.h"
#include "tests/support/fake_surface.h"
#include "tests/support/gif_maker.h"
#if QB_BENCH_WUFFS
#include "bench/wuffs_peer.h"
#endif

namespace {

using testsupport::Picture;

Picture Blank(int width, int height, int colours) {
  Picture picture = testsupport::MakePicture(width, height, 1, false);
  picture.palette.clear();
  for (int i = 0; i < colours; i++) picture.palette.insert(picture.palette.end(), {(uint8_t)i, (uint8_t)(i * 7), 9});
  return picture;
}

// A photograph reduced to 256 colours: smooth shapes under a little grain, so that runs are short and
// neighbours differ by a few indices.
Picture Photo(int width, int height) {
  Picture picture = Blank(width, height, 256);
  uint32_t state = 99;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      double v = 128 + 55 * std::sin(x * 0.021 + 1.3 * std::sin(y * 0.013)) + 35 * std::cos(y * 0.027 - x * 0.009) +
                 20 * std::sin((x + 2 * y) * 0.045);
      state = state * 1103515245u + 12345u;
      v += (double)((state >> 16) % 5) - 2;
      picture.pixels[(size_t)y * width + x] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return picture;
}

// A cartoon sprite: a disc in bands of flat colour with an outline, on the key colour.
Picture Sprite(int side) {
  Picture picture = Blank(side, side, 16);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      double dx = x - side / 2.0, dy = y - side / 2.3, r = std::sqrt(dx * dx + dy * dy), edge = side * 0.45;
      int index = r > edge + 2 ? 0 : r > edge ? 1 : 2 + (int)(r * 8 / edge) + (dx > dy ? 6 : 0);
      picture.pixels[(size_t)y * side + x] = (uint8_t)(index > 15 ? 15 : index);
    }
  return picture;
}

struct Sample {
  const char* name;
  Picture picture;
  bool interlaced;
  std::string path;
  size_t length = 0;
};

// The samples, each in a file of its own, made once per run and removed when the run ends; every decoder
// reads them from the page cache.
struct SampleFiles {
  std::vector<Sample> list;
  ~SampleFiles() {
    for (const Sample& s : list) unlink(s.path.c_str());
  }
};

std::vector<Sample>& Samples() {
  static SampleFiles files = [] {
    SampleFiles made;
    std::vector<Sample>& list = made.list;
    list.push_back({"photo", Photo(619, 479), false, ""});
    list.push_back({"photo_interlaced", Photo(619, 479), true, ""});
    list.push_back({"sprite", Sprite(160), false, ""});
    list.push_back({"noise_2_colours", testsupport::MakePicture(619, 479, 1, true, 5), false, ""});
    list.push_back({"flat", Blank(619, 479, 2), false, ""});
    list.push_back({"noise_256_colours", testsupport::MakePicture(619, 479, 8, true, 2024), false, ""});
    for (Sample& s : list) {
      if (std::string(s.name) == "flat") std::fill(s.picture.pixels.begin(), s.picture.pixels.end(), 1);
      std::vector<uint8_t> gif = testsupport::EncodeGif(s.picture, {s.interlaced, false});
      s.length = gif.size();
      s.path = "/tmp/qb_bench_" + std::to_string(getpid()) + "_" + s.name + ".gif";
      FILE* file = ::fopen(s.path.c_str(), "wb");
      if (file) {
        fwrite(gif.data(), 1, gif.size(), file);
        fclose(file);
      }
    }
    return made;
  }();
  return files.list;
}

void Report(benchmark::State& state, const Sample& s) {
  state.SetItemsProcessed((int64_t)state.iterations() * s.picture.width * s.picture.height);
  state.counters["gif_bytes"] = (double)s.length;
}

// The whole file into memory, as a program that hands a decoder a buffer reads it.
size_t ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = ::fopen(path.c_str(), "rb");
  if (!file) return 0;
  size_t n = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return n;
}

// One decode by each decoder, a function of its own so that bench/instructions.sh can count it.
[[gnu::noinline]] bool MeasuredProject(const Sample& s, testsupport::FakeSurface& surface) {
  return DecodeGifImage(s.path.c_str(), &surface, s.picture.width, s.picture.height, 0, (LONG)s.length) == 1;
}

[[gnu::noinline]] bool MeasuredGiflib(const Sample& s) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(s.path.c_str(), &error);
  bool ok = gif && DGifSlurp(gif) == GIF_OK;
  if (gif) {
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
  return ok;
}

// stb_image gives no palette indices: its figure includes the expansion to 4 bytes a pixel.
[[gnu::noinline]] bool MeasuredStbImage(const Sample& s, std::vector<uint8_t>& bytes) {
  size_t n = ReadWhole(s.path, bytes);
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), (int)n, &w, &h, &channels, 0);
  benchmark::DoNotOptimize(pixels);
  stbi_image_free(pixels);
  return pixels != nullptr;
}

#if QB_BENCH_WUFFS
[[gnu::noinline]] bool MeasuredWuffs(const Sample& s, std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels,
                                     std::vector<uint8_t>& work) {
  size_t n = ReadWhole(s.path, bytes);
  uint32_t w = 0, h = 0;
  return WuffsDecodeGif(bytes.data(), n, pixels.data(), pixels.size(), work.data(), work.size(), &w, &h) != 0;
}
#endif

void Project(benchmark::State& state, const Sample& s) {
  testsupport::FakeSurface surface(s.picture.width, s.picture.height, (s.picture.width + 15) / 16 * 16);
  for (auto _ : state)
    if (!MeasuredProject(s, surface)) state.SkipWithError("decode failed");
  if (surface.Pixels() != s.picture.pixels) state.SkipWithError("decoded the wrong pixels");
  Report(state, s);
}

void Giflib(benchmark::State& state, const Sample& s) {
  for (auto _ : state)
    if (!MeasuredGiflib(s)) state.SkipWithError("giflib failed");
  Report(state, s);
}

void StbImage(benchmark::State& state, const Sample& s) {
  std::vector<uint8_t> bytes(s.length);
  for (auto _ : state)
    if (!MeasuredStbImage(s, bytes)) state.SkipWithError("stb_image failed");
  Report(state, s);
}

#if QB_BENCH_WUFFS
void Wuffs(benchmark::State& state, const Sample& s) {
  // Wuffs keeps the palette (1,024 bytes) ahead of the indices in the same buffer.
  std::vector<uint8_t> bytes(s.length), pixels((size_t)s.picture.width * s.picture.height + 1024), work(1 << 16);
  for (auto _ : state) {
    if (!MeasuredWuffs(s, bytes, pixels, work)) state.SkipWithError("Wuffs failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  if (!std::equal(s.picture.pixels.begin(), s.picture.pixels.end(), pixels.begin() + 1024))
    state.SkipWithError("Wuffs decoded other pixels");
  Report(state, s);
}
#endif

// Each picture's decoders side by side, the project first.
const bool g_registered = [] {
  for (const Sample& s : Samples()) {
    std::string name = std::string("DecodeGif/") + s.name + "/";
    benchmark::RegisterBenchmark((name + "project").c_str(), Project, s)->Unit(benchmark::kMicrosecond);
#if QB_BENCH_WUFFS
    benchmark::RegisterBenchmark((name + "wuffs").c_str(), Wuffs, s)->Unit(benchmark::kMicrosecond);
#endif
    benchmark::RegisterBenchmark((name + "giflib").c_str(), Giflib, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "stb_image").c_str(), StbImage, s)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
