// Counting the distinct colours of the working copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quant/ColorHash.h"
#include "quant/Precision.h"

struct HistogramEntry {
  uint8_t color[3];
  int32_t count;
};

// Counts the colours of pixelCount pixels (3 bytes each) at the working
// precision (scale, every scaled component at most channelMax) into table.
// Fails (false, table emptied) when a new colour arrives while more than limit
// colours are already counted: limit + 1 distinct colours are accepted.
bool BuildColorHash(const uint8_t* pixels, size_t pixelCount, const ComponentScale& scale,
                    int channelMax, int32_t limit, ColorHashTable& table);

// One entry per distinct colour in bucket order, newest first within a bucket;
// that order is what the first box sort receives. Nothing when there are too
// many colours.
std::optional<std::vector<HistogramEntry>> BuildHistogram(const uint8_t* pixels, size_t pixelCount,
                                                          const ComponentScale& scale,
                                                          int channelMax, int32_t limit);
