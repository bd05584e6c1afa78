// The median cut proper: boxes of histogram entries split until there are N.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quant/Histogram.h"

// A box owns the contiguous histogram entries first .. first + colorCount - 1.
struct ColorBox {
  int32_t first;
  int32_t colorCount;
  int32_t pixelCount;
};

using ColorMapEntry = std::array<uint8_t, 3>;

// Reorders the count entries of histogram box by box and returns N colour-map
// entries: the count-weighted mean of each box, largest box first, then
// (0,0,0) for the entries no box filled. pixelCount is the sum of all the
// counts. sortBuffer is working memory, grown as needed.
std::vector<ColorMapEntry> SplitColorBoxes(HistogramEntry* histogram, int32_t count, int32_t pixelCount, int N,
                                           std::vector<HistogramEntry>& sortBuffer);
