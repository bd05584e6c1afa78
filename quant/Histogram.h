// Counting the distinct colours of the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quant/ColorList.h"
#include "quant/DirectColorNumbers.h"
#include "quant/HashedColorNumbers.h"
#include "quant/Precision.h"

struct HistogramEntry {
  uint8_t color[3];
  int32_t count;
};

// The precision the colours ended up counted at.
struct WorkingPrecision {
  int channelMax = 255;  // 255, 127, 63 or 31: the largest scaled component
  int bits = 8;          // log2(channelMax + 1)
  ComponentScale scale = FullPrecision();
};

// What counting fills and the mapping reads, kept from call to call.
struct ColorCounts {
  ColorList list;             // the colours at the working precision
  DirectColorNumbers direct;  // their numbers, below full precision
  HashedColorNumbers hashed;  // their numbers, at full precision

  // The number of a colour of the list.
  int32_t Number(uint32_t key) const {
    return list.bits > DirectColorNumbers::kMaxBits ? hashed.Number(key) : direct.Number(key);
  }

  // Empties everything for the next call.
  void Reset();
};

// Counts the colours of pixelCount pixels (3 bytes each) into counts at the
// finest precision, halving the channel maximum as often as needed, at which
// they number at most kMaxColors.
WorkingPrecision CountColors(const uint8_t* pixels, size_t pixelCount, ColorCounts& counts);

// What BuildHistogram needs besides its output, kept from call to call.
struct HistogramScratch {
  std::vector<int32_t> bucketStart;  // kColorHashBuckets + 1
  std::vector<uint16_t> bucketOf;    // by colour number
};

// One entry per colour of list in bucket order of the colour hash, newest
// first within a bucket: the order the first box sort receives. histogram
// must have room for list.size entries.
void BuildHistogram(const ColorList& list, HistogramScratch& scratch, std::vector<HistogramEntry>& histogram);
