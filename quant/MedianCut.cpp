#include "quant/MedianCut.h"

#include <vector>

#include "quant/Histogram.h"
#include "quant/MapColors.h"
#include "quant/Scratch.h"
#include "quant/SplitColorBoxes.h"

QuantScratch& ThreadQuantScratch() {
  // thread_local rather than static: a second thread calling in gets its own.
  thread_local QuantScratch scratch;
  return scratch;
}

int conv24to8(uint8_t* pic8, const uint8_t* pic24, uint8_t* colorTable, int width, int height, int N) {
  const size_t pixelCount = size_t(width) * size_t(height);
  QuantScratch& scratch = ThreadQuantScratch();
  // However the call ends, the next one finds the tables empty.
  struct Reset {
    ColorCounts& counts;
    ~Reset() { counts.Reset(); }
  } reset{scratch.counts};

  // The pixels are read once, by the count, at the working precision through
  // its scale; the mapping reads the colour numbers the count left.
  const WorkingPrecision precision = CountColors(pic24, pixelCount, scratch.counts);
  BuildHistogram(scratch.counts.list, scratch.histogramScratch, scratch.histogram.data());
  const std::vector<ColorMapEntry> colorMap =
      SplitColorBoxes(scratch.histogram.data(), scratch.counts.list.size, int32_t(pixelCount), N, scratch.sortBuffer);

  MapPixelsToColorMap(pixelCount, colorMap, scratch.counts, scratch.map, pic8);

  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < 3; ++k) {
      colorTable[256 * k + i] = uint8_t(colorMap[size_t(i)][size_t(k)] * 255 / precision.channelMax);
    }
  }
  return 0;
}
