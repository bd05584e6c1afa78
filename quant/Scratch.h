// The quantizer's working memory, kept from one call to the next on each
// thread. A frame's colours need a few megabytes of tables; allocated afresh
// on every call, their first touches (page faults) cost about as much as the
// work itself. Each call writes what it reads, so no result carries over.
#pragma once

#include <vector>

#include "quant/Histogram.h"
#include "quant/MapColors.h"

struct QuantScratch {
  ColorCounts counts;
  HistogramScratch histogramScratch;
  ScratchArray<HistogramEntry> histogram{size_t(kMaxColors)};
  std::vector<HistogramEntry> sortBuffer;
  MapScratch map;
};

// This thread's scratch.
QuantScratch& ThreadQuantScratch();
