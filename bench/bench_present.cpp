// The Linux player's 1080p present in memory: the host scaler beside the best plain loop for the same
// picture (bench/peers/best_loop.h, which the MIT-SHM peer runs too).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/peers/best_loop.h"
#include "platform/host/picture.h"

namespace {

struct Present {
  std::vector<BYTE> frame = std::vector<BYTE>(640 * 480);
  uint32_t colours[256];
  std::vector<uint32_t> image = std::vector<uint32_t>(1920 * 1080);
  Present() {
    for (size_t i = 0; i < frame.size(); i++) frame[i] = (BYTE)((i * 7 + i / 640 * 13) % 251);
    for (int i = 0; i < 256; i++) colours[i] = 0xFF000000u | (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | 36;
  }
};

// As the player draws each frame after the first: the bars kept, the picture written.
void BM_Scaler1080p(benchmark::State& state) {
  Present p;
  host::PictureScaler scaler;
  for (auto _ : state) {
    scaler.Draw(p.frame.data(), 640, 640, 480, 0, 0, 640, 480, p.colours, p.image.data(), 1920 * 4, 1920, 1080);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1440 * 1080 * 4);
}
BENCHMARK(BM_Scaler1080p);

void BM_BestLoop1080p(benchmark::State& state) {
  Present p;
  for (auto _ : state) {
    BestLoop(p.frame.data(), p.colours, p.image.data(), 1920);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1440 * 1080 * 4);
}
BENCHMARK(BM_BestLoop1080p);

}  // namespace
