// ReduceCellColors on a full-HD cell that keeps its exact colours: the cost per
// pixel should not depend on how many colours the table holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/CellColors.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Every pixel takes one of `colours` colours at random, so no run of equal
// pixels helps the lookup.
std::vector<uint8_t> Cell(int colours) {
  std::mt19937 rng(7);
  std::vector<uint8_t> palette(static_cast<size_t>(colours) * 3);
  for (int c = 0; c < colours; ++c) {
    palette[3 * c] = static_cast<uint8_t>(c);
    palette[3 * c + 1] = static_cast<uint8_t>(c * 37);
    palette[3 * c + 2] = 9;  // never the transparent colour
  }
  std::vector<uint8_t> cell(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < cell.size(); i += 3) {
    // The first pixels bring in every colour in turn, the rest are random.
    const size_t c = i / 3 < static_cast<size_t>(colours) ? i / 3 : rng() % static_cast<unsigned>(colours);
    for (int b = 0; b < 3; ++b) cell[i + b] = palette[3 * c + b];
  }
  return cell;
}

// A smooth picture dithered to `colours` colours, as the host hands over a
// photograph it has reduced: each pixel takes one of the two colours either
// side of its value at random, so runs of equal pixels are short and of any
// length.
std::vector<uint8_t> DitheredCell(int colours) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(0.0, 1.0);
  std::vector<uint8_t> cell(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double v = (colours - 1) * (0.5 + 0.25 * std::sin(x / 97.0) + 0.25 * std::cos(y / 61.0 + x / 301.0));
      const int c = std::min(colours - 1, static_cast<int>(v + noise(rng)));
      uint8_t* p = cell.data() + 3 * (static_cast<size_t>(y) * kW + static_cast<size_t>(x));
      p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c * 37), p[2] = 9;  // never the transparent colour
    }
  return cell;
}

void BM_ReduceExact(benchmark::State& state) {
  const int colours = static_cast<int>(state.range(0));
  const std::vector<uint8_t> cell = state.range(1) ? DitheredCell(colours) : Cell(colours);
  const HostContext host;  // transparent: 255, 0, 255
  const ColorTable palette{};
  for (auto _ : state) {
    CellColors r = ReduceCellColors(host, cell.data(), Rect{0, 0, kW, kH}, nullptr, Screen{}, palette, -1, 256);
    if (r.reservedIndex < 0) state.SkipWithError("left the exact path");
    benchmark::DoNotOptimize(r.pixels8.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The machine is shared, so the fastest repetition is the figure to compare.
BENCHMARK(BM_ReduceExact)
    ->ArgNames({"colours", "dithered"})
    ->Args({2, 0})
    ->Args({254, 0})
    ->Args({253, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
