// The passes over a reduced cell after its colours are found: the renumbering
// of SortColorTable and the marking of transparent pixels, on a full-HD cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/CellColors.h"
#include "frame/Palette.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A photograph-like cell: random colours, one pixel in 1000 the host's
// transparent magenta.
std::vector<uint8_t> Cell24() {
  std::mt19937 rng(11);
  std::vector<uint8_t> cell(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < cell.size(); i += 3) {
    const uint32_t v = rng();
    cell[i] = static_cast<uint8_t>(v);
    cell[i + 1] = static_cast<uint8_t>(v >> 8);
    cell[i + 2] = static_cast<uint8_t>(v >> 16);
    if (v % 1000 == 0) cell[i] = 255, cell[i + 1] = 0, cell[i + 2] = 255;
  }
  return cell;
}

std::vector<uint8_t> Indices(int n) {
  std::mt19937 rng(5);
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng() % static_cast<unsigned>(n));
  return pixels;
}

void BM_MarkTransparentPixels(benchmark::State& state) {
  const std::vector<uint8_t> cell = Cell24();
  std::vector<uint8_t> pixels = Indices(200);
  const HostContext host;  // transparent: 255, 0, 255
  const ColorTable palette{};
  for (auto _ : state) {
    MarkTransparentPixels(host, cell.data(), kW, kW, kH, pixels.data(), 200, palette, -1);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// Arg 1: the table in a shuffled order, so every index moves; arg 0: already
// sorted, as the quantizer's tables often are, so only values past n change.
void BM_SortColorTable(benchmark::State& state) {
  constexpr int n = 254;
  ColorTable table{};
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  if (state.range(0) == 1) std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i = 0; i < n; ++i) {
    TableRed(table, i) = static_cast<uint8_t>(order[static_cast<size_t>(i)]);
    TableGreen(table, i) = 7;
    TableBlue(table, i) = 9;
  }
  const std::vector<uint8_t> original = Indices(n + 1);
  std::vector<uint8_t> pixels = original;
  for (auto _ : state) {
    state.PauseTiming();
    pixels = original;
    ColorTable t = table;
    state.ResumeTiming();
    SortColorTable(kW, kH, pixels.data(), t, n);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

auto Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_MarkTransparentPixels)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(BM_SortColorTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);

}  // namespace
