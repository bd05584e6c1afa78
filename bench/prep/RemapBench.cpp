// One frame's remapping both ways: a 1920 x 1080 synthetic photograph reduced
// to 253 colours, mapped by libimagequant or by the maker's own
// (host/prep/Remap.h), on one worker (AGIF_THREADS=1). With `given` the
// palette is made once beforehand (the remapping alone); without, each
// reduction makes the frame's own first, as a photograph's cells do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/quant/SyntheticPhoto.h"
#include "host/prep/Quality.h"

namespace {

constexpr int kW = 1920, kH = 1080;

HostPicture Photo() {
  const std::vector<uint8_t> rgb = SyntheticPhoto(kW, kH, 7);
  HostPicture picture;
  picture.width = kW;
  picture.height = kH;
  picture.pixels.resize(rgb.size());
  // The host's layout: blue, green, red, bottom row first.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c)
        picture.pixels[(size_t(kH - 1 - y) * kW + x) * 3 + c] = rgb[(size_t(y) * kW + x) * 3 + 2 - c];
  return picture;
}

void BM_Remap(benchmark::State& state) {
  setenv("AGIF_THREADS", "1", 1);
  const bool own = state.range(0) != 0;
  const float dither = float(state.range(1)) / 100.0f;
  const bool given = state.range(2) != 0;
  const HostPicture photo = Photo();
  std::string error;
  RgbPalette palette;
  SharedPaletteHandle builder = StartSharedPalette();
  if (!AddToSharedPalette(*builder, photo, false, photo.transparentColor, error) ||
      !FinishSharedPalette(*builder, 253, palette, error))
    state.SkipWithError(error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    HostPicture picture = photo;
    state.ResumeTiming();
    if (!ReduceQualityColors(picture, 253, dither, false, picture.transparentColor, given ? &palette : nullptr, own,
                             error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.SetLabel(own ? "own" : "libimagequant");
}

// The machine is shared, so the fastest repetition is the figure to compare.
BENCHMARK(BM_Remap)
    ->ArgNames({"own", "dither%", "given"})
    ->ArgsProduct({{0, 1}, {100, 50}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
