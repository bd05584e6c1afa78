// conv24to8 on photograph-like images.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/quant/SyntheticPhoto.h"
#include "quant/MedianCut.h"

namespace {

// The arguments are width, height and colour count. The photograph and both output buffers are
// made before the loop, so only the conversion is timed.
void BM_conv24to8_Photo(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), N = int(state.range(2));
  const std::vector<uint8_t> photo = SyntheticPhoto(width, height, 1);
  std::vector<uint8_t> indices(size_t(width) * size_t(height));
  std::array<uint8_t, 768> table{};
  for (auto _ : state) {
    conv24to8(indices.data(), photo.data(), table.data(), width, height, N);
    // Together with ClobberMemory this makes the compiler treat the indices as read, so the work
    // cannot be dropped.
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

// A different frame on every call, as in agif build: 20 frames of a slow pan
// (8 rows a frame) down a taller photograph, 256 colours each.
void BM_conv24to8_Pan(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  constexpr int kFrames = 20, kStep = 8;
  // The photograph has 19 * 8 = 152 extra rows, so the last frame, starting at row 152, ends
  // exactly at its last row.
  const std::vector<uint8_t> photo = SyntheticPhoto(width, height + (kFrames - 1) * kStep, 2);
  std::vector<uint8_t> indices(size_t(width) * size_t(height));
  std::array<uint8_t, 768> table{};
  int frame = 0;
  for (auto _ : state) {
    // Moves a pointer down the photograph instead of copying a frame, which keeps the copy out of
    // the timing.
    const uint8_t* pixels = photo.data() + size_t(frame) * kStep * size_t(width) * 3;
    conv24to8(indices.data(), pixels, table.data(), width, height, 256);
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
    // After frame 19 the pan jumps back to the top, a step of 152 rows instead of 8.
    frame = (frame + 1) % kFrames;
  }
  // Items are pixels, so the rates of the two sizes compare directly.
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

BENCHMARK(BM_conv24to8_Pan)->Args({1920, 1080})->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
