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

// Negative, zero or positive; the first three sort ascending by one component,
// sumcompare sorts boxes by descending pixel count.
int redcompare(const HistogramEntry* a, const HistogramEntry* b);
int greencompare(const HistogramEntry* a, const HistogramEntry* b);
int bluecompare(const HistogramEntry* a, const HistogramEntry* b);
int sumcompare(const ColorBox* a, const ColorBox* b);

using ColorMapEntry = std::array<uint8_t, 3>;

// Reorders histogram box by box and returns N colour-map entries: the
// count-weighted mean of each box, largest box first, then (0,0,0) for the
// entries no box filled. pixelCount is the sum of all the histogram's counts.
std::vector<ColorMapEntry> SplitColorBoxes(std::vector<HistogramEntry>& histogram,
                                           int32_t pixelCount, int N);
