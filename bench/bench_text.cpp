// Cost of the host GDI text calls the banner makes: a cached measure and a frame's clipped TextOutA of a
// 255-character text at height 50, beside a font's first realisation (match, size, glyphs).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/host/dc.h"
#include "platform/win32.h"

namespace {

std::string BannerText() {
  std::string text;
  const char* words = "Quillbrook shows the picture bouncing and the message scrolling across the screen. ";
  while (text.size() < 255) text += words;
  text.resize(255);
  return text;
}

HFONT BannerFont(const char* face) {
  return CreateFontA(50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, VARIABLE_PITCH, face);
}

struct TextSurface {
  std::vector<BYTE> pixels = std::vector<BYTE>(640 * 480, 194);
  std::vector<PALETTEENTRY> palette = std::vector<PALETTEENTRY>(256, PALETTEENTRY{40, 80, 120, 0});
  host::DeviceContext dc;
  TextSurface() {
    palette[15] = {255, 255, 0, 0};
    dc.pixels = pixels.data();
    dc.pitch = dc.width = 640;
    dc.height = 480;
    dc.palette = palette.data();
  }
  HDC Handle() { return host::ToHandle(&dc); }
};

void BM_MeasureCached(benchmark::State& state) {
  TextSurface surface;
  HFONT font = BannerFont("Arial");
  SelectObject(surface.Handle(), font);
  std::string text = BannerText();
  SIZE size;
  for (auto _ : state) {
    GetTextExtentPoint32A(surface.Handle(), text.c_str(), lstrlenA(text.c_str()), &size);
    benchmark::DoNotOptimize(size);
  }
  DeleteObject(font);
}
BENCHMARK(BM_MeasureCached);

// One banner frame's text call: the whole text drawn at the pass's next position (2 pixels a frame from
// 640 to -cx), so the figure is the average over a whole pass.
void BM_TextOutFrame(benchmark::State& state, const char* face) {
  TextSurface surface;
  HFONT font = BannerFont(face);
  HDC dc = surface.Handle();
  SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 0));
  SetBkMode(dc, TRANSPARENT);
  std::string text = BannerText();
  SIZE size;
  GetTextExtentPoint32A(dc, text.c_str(), lstrlenA(text.c_str()), &size);
  int x = 640;
  for (auto _ : state) {
    TextOutA(dc, x, 0, text.c_str(), lstrlenA(text.c_str()));
    x -= 2;
    if (x <= -size.cx) x = 640;
    benchmark::ClobberMemory();
  }
  DeleteObject(font);
}
BENCHMARK_CAPTURE(BM_TextOutFrame, Arial, "Arial");
BENCHMARK_CAPTURE(BM_TextOutFrame, Impact, "Impact");

void BM_CreateFontFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    HFONT font = BannerFont("Times");
    benchmark::DoNotOptimize(font);
    DeleteObject(font);
  }
}
BENCHMARK(BM_CreateFontFirstUse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
