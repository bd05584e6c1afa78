// LZW throughput on three kinds of 1920x1080 index images, ours against
// giflib's encoder on the same pixels.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "gif/Lzw.h"
#include "tests/gif/LzwReference.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Each pixel must stay below 1 << codeSize, because the encoders are told the index width and not
// the largest index.
struct Image {
  std::vector<uint8_t> pixels;
  int codeSize;  // bits per index
};

// Smooth colour fields with texture and sensor noise, cut to 8x8x4 levels:
// what a 256-colour quantized photograph looks like to the compressor.
Image PhotoImage() {
  // The fixed seed gives each encoder and each run the same pixels, so their figures can be
  // compared.
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.f, 0.035f);
  Image img{std::vector<uint8_t>(static_cast<size_t>(kW) * kH), 8};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x) / kW, v = static_cast<float>(y) / kH;
      const float texture = 0.06f * std::sin(u * 90.f + 3.f * std::sin(v * 40.f)) * std::sin(v * 70.f);
      float r = 0.5f + 0.35f * std::sin(u * 4.1f + v * 1.3f) + texture + noise(rng);
      float g = 0.45f + 0.3f * std::cos(u * 2.3f - v * 3.7f) + 0.8f * texture + noise(rng);
      float b = 0.4f + 0.4f * std::sin(v * 5.2f + 1.f) * std::cos(u * 1.7f) + noise(rng);
      // Cuts 0..1 into n steps and clamps what noise pushes outside: with n = 8, 0.5 becomes 4,
      // and 1.2 gives 9, held to 7.
      auto level = [](float c, int n) { return std::clamp(static_cast<int>(c * static_cast<float>(n)), 0, n - 1); };
      // Red takes the top three bits, green the next three and blue the last two. The largest
      // levels give 7 * 32 + 7 * 4 + 3 = 255, so the sum fits the byte.
      img.pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] =
          static_cast<uint8_t>(level(r, 8) * 32 + level(g, 8) * 4 + level(b, 4));
    }
  }
  return img;
}

// A desktop: flat background, windows with borders and title bars, lines of
// glyph-like text in 16 colours.
Image ScreenImage() {
  std::mt19937 rng(2);
  Image img{std::vector<uint8_t>(static_cast<size_t>(kW) * kH, 1), 4};
  auto at = [&](int x, int y) -> uint8_t& { return img.pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)]; };
  // Clips to the image, since windows may run over its edge: x0 can be 1499 and the width 899,
  // which ends at 2398 in an image 1920 wide.
  auto fill = [&](int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) at(x, y) = c;
  };
  // Each glyph is 5 by 7 pixels stored row by row, with about a third of them set. Drawing from
  // only 64 shapes makes the same pixel runs come back, as real text does.
  std::vector<std::vector<uint8_t>> glyphs(64, std::vector<uint8_t>(35));
  for (auto& g : glyphs)
    for (auto& bit : g) bit = (rng() % 3 == 0) ? 1 : 0;
  for (int win = 0; win < 9; ++win) {
    const int x0 = static_cast<int>(rng() % 1500), y0 = static_cast<int>(rng() % 800);
    const int x1 = x0 + 300 + static_cast<int>(rng() % 600), y1 = y0 + 200 + static_cast<int>(rng() % 400);
    fill(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 8);  // border
    fill(x0, y0, x1, y1, 15);                 // client area
    fill(x0, y0, x1, y0 + 22, static_cast<uint8_t>(2 + win % 4));  // title bar
    fill(x0 + 10, y0 + 40, x0 + 90, y0 + 64, 7);                   // a button
    const uint8_t ink = static_cast<uint8_t>(win % 2 == 0 ? 0 : 4);
    // The bound keeps the seven glyph rows inside the window, and lines start 14 rows apart, which
    // leaves seven rows of background between them.
    for (int line = y0 + 80; line + 8 < y1; line += 14) {
      int x = x0 + 10;
      while (x + 6 < x1 - 10) {
        if (rng() % 7 == 0) {  // a space
          x += 6;
          continue;
        }
        const auto& g = glyphs[rng() % glyphs.size()];
        // Only the right and bottom edges need a check here, because x0 and y0 are never negative.
        // Unset glyph pixels leave the window colour as it is.
        for (int gy = 0; gy < 7; ++gy)
          for (int gx = 0; gx < 5; ++gx)
            if (g[static_cast<size_t>(gy * 5 + gx)] && x + gx < kW && line + gy < kH) at(x + gx, line + gy) = ink;
        // Five columns of glyph and one of gap.
        x += 6;
      }
    }
  }
  return img;
}

// Takes the low byte of each random number, so there are hardly any repeated strings for LZW to
// use: the dictionary fills without paying off.
Image NoiseImage() {
  std::mt19937 rng(3);
  Image img{std::vector<uint8_t>(static_cast<size_t>(kW) * kH), 8};
  for (auto& p : img.pixels) p = static_cast<uint8_t>(rng());
  return img;
}

// All three images are built on the first call, whichever is asked for. The benchmarks call this
// before their timed loops, so that cost is not measured. `which` is not checked and must be 0 to
// 2.
const Image& Get(int which) {
  static const Image images[3] = {PhotoImage(), ScreenImage(), NoiseImage()};
  return images[which];
}

// Counts input, not compressed output: one byte per index gives 2.0736 MB per iteration, which
// kIsRate divides by the time spent. The figure therefore compares across images that shrink by
// different amounts.
void SetRate(benchmark::State& state) {
  state.counters["MB"] = benchmark::Counter(static_cast<double>(kW) * kH / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state) {
  const Image& img = Get(static_cast<int>(state.range(0)));
  FILE* sink = fopen("/dev/null", "wb");
  // Passes one bit more than an index, 9 for the 8-bit images and 5 for the screen, because GIF's
  // first codes must also have room for the clear and end codes.
  for (auto _ : state) LzwCompress(img.codeSize + 1, sink, img.pixels.data(), img.pixels.size());
  fclose(sink);
  SetRate(state);
}

// Differs from BM_Ours only in the encoder called, so the two rates can be set side by side.
void BM_HashedReference(benchmark::State& state) {
  const Image& img = Get(static_cast<int>(state.range(0)));
  FILE* sink = fopen("/dev/null", "wb");
  for (auto _ : state) LzwCompressReference(img.codeSize + 1, sink, img.pixels.data(), img.pixels.size());
  fclose(sink);
  SetRate(state);
}

// giflib's write callback. It adds to the counter that EGifOpen was given as user data, and
// returns n because giflib takes a short count for a write error.
int Discard(GifFileType* gif, const GifByteType*, int n) {
  *static_cast<size_t*>(gif->UserData) += static_cast<size_t>(n);
  return n;
}

void BM_Giflib(benchmark::State& state) {
  const Image& img = Get(static_cast<int>(state.range(0)));
  // giflib accepts only colour maps whose size is a power of two, and it takes the LZW code size
  // from the map. The palette thus has to match codeSize, while its colours have no effect on the
  // coding.
  const int colors = 1 << img.codeSize;
  std::vector<GifColorType> palette(static_cast<size_t>(colors));
  for (int i = 0; i < colors; ++i) palette[static_cast<size_t>(i)] = {static_cast<GifByteType>(i), 0, 0};
  size_t written = 0;
  for (auto _ : state) {
    int err = 0;
    // The handle ends with EGifCloseFile, so each iteration writes a complete GIF. The time
    // includes headers and set-up as well as the LZW coding.
    GifFileType* gif = EGifOpen(&written, Discard, &err);
    ColorMapObject* map = GifMakeMapObject(colors, palette.data());
    EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
    // With no local map, giflib falls back to the screen's map for the code size.
    EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
    std::vector<GifPixelType> row(kW);
    for (int y = 0; y < kH; ++y) {
      // EGifPutLine may scribble on its argument; hand it a copy.
      std::copy_n(img.pixels.data() + static_cast<size_t>(y) * kW, kW, row.data());
      EGifPutLine(gif, row.data(), kW);
    }
    EGifCloseFile(gif, &err);
    // EGifPutScreenDesc keeps its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
  }
  benchmark::DoNotOptimize(written);
  SetRate(state);
}

void Images(benchmark::internal::Benchmark* b) {
  b->ArgName("image")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

}  // namespace

// image 0: quantized photograph (8-bit), 1: screen recording (4-bit), 2: noise (8-bit)
BENCHMARK(BM_Ours)->Apply(Images);
BENCHMARK(BM_Giflib)->Apply(Images);
BENCHMARK(BM_HashedReference)->Apply(Images);

BENCHMARK_MAIN();
