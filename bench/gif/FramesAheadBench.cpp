// The assembly's frames coded on worker threads ahead of the writer: ten
// 1920x1080 frames of a quantized photograph, each moved a little, written
// to /dev/null through FramesAhead with 0 (the writer alone) to 4 workers and
// the assembly's budget of 6 bytes a screen pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "anim/FramesAhead.h"
#include "gif/GifWriter.h"
#include "gif/Lzw.h"

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 10;

// Smooth colour fields with texture and noise, cut to 256 levels; frame k is
// shifted k * 8 pixels to the left.
std::vector<uint8_t> PhotoFrame(int k) {
  std::mt19937 rng(static_cast<unsigned>(k + 1));
  std::normal_distribution<float> noise(0.f, 0.035f);
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float u = static_cast<float>(x + 8 * k) / kW, v = static_cast<float>(y) / kH;
      const float texture = 0.06f * std::sin(u * 90.f + 3.f * std::sin(v * 40.f)) * std::sin(v * 70.f);
      const float r = 0.5f + 0.35f * std::sin(u * 4.1f + v * 1.3f) + texture + noise(rng);
      const float g = 0.45f + 0.3f * std::cos(u * 2.3f - v * 3.7f) + 0.8f * texture + noise(rng);
      const float b = 0.4f + 0.4f * std::sin(v * 5.2f + 1.f) * std::cos(u * 1.7f) + noise(rng);
      auto level = [](float c, int n) { return std::clamp(static_cast<int>(c * static_cast<float>(n)), 0, n - 1); };
      pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] =
          static_cast<uint8_t>(level(r, 8) * 32 + level(g, 8) * 4 + level(b, 4));
    }
  return pixels;
}

const std::vector<std::vector<uint8_t>>& Frames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> f;
    for (int k = 0; k < kFrames; ++k) f.push_back(PhotoFrame(k));
    return f;
  }();
  return frames;
}

void BM_WriteFramesAhead(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const auto& frames = Frames();
  const ColorTable global{};
  FILE* out = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    auto prepare = [&](int index, GifFrame& frame) {
      frame.w = kW;
      frame.h = kH;
      frame.hasLocalTable = true;
      frame.localColors = 255;
      frame.image.w = kW;
      frame.image.h = kH;
      frame.image.pixels = frames[static_cast<size_t>(index)];  // as read back from the state file
      ReserveGifFrameCode(frame);
      return true;
    };
    FramesAheadLimits limits;
    limits.workers = workers;
    limits.budget = size_t{6} * kW * kH;
    limits.reserve = [](int) { return size_t{kW} * kH + GifFrameCodeRoom(size_t{kW} * kH); };
    FramesAhead ahead(kFrames, prepare, [](GifFrame& f) { CodeGifFrameImage(f, 256); }, limits);
    const GifWriteError e = WriteAnimGIF(
        out, [&](int i, GifFrame& f) { return ahead.Take(i, f); }, 0, kFrames, kW, kH, global, 256, "");
    if (e != GifWriteError::None) state.SkipWithError("write failed");
  }
  std::fclose(out);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WriteFramesAhead)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
