#include "quant/MedianCut.h"

#include <array>
#include <optional>
#include <vector>

#include "quant/Histogram.h"
#include "quant/MapColors.h"
#include "quant/SplitColorBoxes.h"

namespace {

// Up to this many distinct colours are counted as they are, plus one.
constexpr int32_t kColorLimit = 32767;

// Constant factors let the compiler run the scaling many bytes at a time.
template <unsigned NewMax, unsigned OldMax>
void ScaleComponents(std::vector<uint8_t>& pixels) {
  for (uint8_t& v : pixels) v = uint8_t(unsigned(v) * NewMax / OldMax);
}

// Every component v becomes v * newMax / oldMax, truncating.
void ReducePrecision(std::vector<uint8_t>& pixels, int oldMax, int newMax) {
  if (oldMax == 255 && newMax == 127) return ScaleComponents<127, 255>(pixels);
  if (oldMax == 127 && newMax == 63) return ScaleComponents<63, 127>(pixels);
  if (oldMax == 63 && newMax == 31) return ScaleComponents<31, 63>(pixels);
  std::array<uint8_t, 256> scaled{};
  for (int v = 0; v < 256; ++v) scaled[size_t(v)] = uint8_t(v * newMax / oldMax);
  for (uint8_t& v : pixels) v = scaled[v];
}

}  // namespace

int conv24to8(uint8_t* pic8, const uint8_t* pic24, uint8_t* colorTable, int width, int height, int N) {
  const size_t pixelCount = size_t(width) * size_t(height);
  // A private copy: precision reduction rewrites it, the caller's pixels stay.
  std::vector<uint8_t> work(pic24, pic24 + pixelCount * 3);

  // With too many colours, halve the channel maximum until they fit; at 31
  // there are at most 32768 colours, so this ends there at the latest.
  int channelMax = 255;
  std::optional<std::vector<HistogramEntry>> histogram;
  while (!(histogram = BuildHistogram(work, channelMax, kColorLimit))) {
    const int newMax = channelMax / 2;
    ReducePrecision(work, channelMax, newMax);
    channelMax = newMax;
  }

  const std::vector<ColorMapEntry> colorMap = SplitColorBoxes(*histogram, int32_t(pixelCount), N);
  histogram.reset();

  MapPixelsToColorMap(work, channelMax, colorMap, pic8);

  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < 3; ++k) {
      colorTable[256 * k + i] = uint8_t(colorMap[size_t(i)][size_t(k)] * 255 / channelMax);
    }
  }
  return 0;
}
