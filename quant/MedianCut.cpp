#include "quant/MedianCut.h"

#include <optional>
#include <vector>

#include "quant/Histogram.h"
#include "quant/MapColors.h"
#include "quant/Precision.h"
#include "quant/SplitColorBoxes.h"

namespace {

// Up to this many distinct colours are counted as they are, plus one.
constexpr int32_t kColorLimit = 32767;

}  // namespace

int conv24to8(uint8_t* pic8, const uint8_t* pic24, uint8_t* colorTable, int width, int height, int N) {
  const size_t pixelCount = size_t(width) * size_t(height);

  // With too many colours, halve the channel maximum until they fit; at 31
  // there are at most 32768 colours, so this ends there at the latest. The
  // reduced pixels are read through scale, not written anywhere.
  int channelMax = 255;
  ComponentScale scale = FullPrecision();
  std::optional<std::vector<HistogramEntry>> histogram;
  while (!(histogram = BuildHistogram(pic24, pixelCount, scale, channelMax, kColorLimit))) {
    const int newMax = channelMax / 2;
    ReducePrecision(scale, channelMax, newMax);
    channelMax = newMax;
  }

  const std::vector<ColorMapEntry> colorMap = SplitColorBoxes(*histogram, int32_t(pixelCount), N);
  histogram.reset();

  MapPixelsToColorMap(pic24, pixelCount, scale, channelMax, colorMap, pic8);

  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < 3; ++k) {
      colorTable[256 * k + i] = uint8_t(colorMap[size_t(i)][size_t(k)] * 255 / channelMax);
    }
  }
  return 0;
}
