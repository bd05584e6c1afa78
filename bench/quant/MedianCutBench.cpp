// conv24to8 on a 1920x1080 photograph-like image.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/quant/SyntheticPhoto.h"
#include "quant/MedianCut.h"

namespace {

void BM_conv24to8_Photo(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), N = int(state.range(2));
  const std::vector<uint8_t> photo = SyntheticPhoto(width, height, 1);
  std::vector<uint8_t> indices(size_t(width) * size_t(height));
  std::array<uint8_t, 768> table{};
  for (auto _ : state) {
    conv24to8(indices.data(), photo.data(), table.data(), width, height, N);
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

BENCHMARK(BM_conv24to8_Photo)
    ->Args({1920, 1080, 256})
    ->Args({1920, 1080, 16})
    ->Args({640, 480, 256})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
