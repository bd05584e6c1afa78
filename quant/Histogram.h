// Counting the distinct colours of the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A pixel's colour key at a precision below full, as the sum of one table
// entry per component, each scaled and shifted into place.
struct PixelKeys {
  std::array<std::array<uint32_t, 256>, 3> part;

  explicit PixelKeys(const WorkingPrecision& precision);
  uint32_t operator()(const uint8_t* p) const { return part[0][p[0]] + part[1][p[1]] + part[2][p[2]]; }
};

// Numbers given before a precision drop, carried over to the final list.
struct Renumbering {
  size_t endPixel = 0;  // covers the pixels before it that no earlier one covers
  int32_t count = 0;    // numbers given then
  ScratchArray<uint16_t> toFinal{size_t(kMaxColors)};
};

// What counting fills and the mapping reads, kept from call to call.
struct ColorCounts {
  ColorList list;             // the colours at the working precision
  DirectColorNumbers direct;  // their numbers, below full precision
  HashedColorNumbers hashed;  // their numbers, at full precision
  // The number each pixel's colour had when it was counted, so the mapping
  // reads a number per pixel instead of looking every colour up again. Grown
  // for the largest image so far, and not cleared: every call writes a number
  // for each of its pixels before reading any.
  std::unique_ptr<uint16_t[]> pixelNumbers;
  size_t pixelCapacity = 0;
  // Counting starts at 7 bits, so the precision drops twice at most.
  std::array<Renumbering, 2> renumberings;
  int renumberingCount = 0;

  // Empties everything for the next call.
  void Reset();
};

// Counts the colours of pixelCount pixels (3 bytes each) into counts at the
// finest precision, halving the channel maximum as often as needed, at which
// they number at most kMaxColors.
WorkingPrecision CountColors(const uint8_t* pixels, size_t pixelCount, ColorCounts& counts);

// What BuildHistogram needs besides its output, kept from call to call.
struct HistogramScratch {
  std::vector<int32_t> bucketStart;                     // kColorHashBuckets + 1
  ScratchArray<uint16_t> bucketOf{size_t(kMaxColors)};  // by colour number
};

// One entry per colour of list in bucket order of the colour hash, newest
// first within a bucket: the order the first box sort receives. histogram
// must have room for list.size entries.
void BuildHistogram(const ColorList& list, HistogramScratch& scratch, HistogramEntry* histogram);
