// Counting the distinct colours of the working copy.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quant/ColorHash.h"

struct HistogramEntry {
  uint8_t color[3];
  int32_t count;
};

// Counts the colours of pixels (3 bytes each, every component at most
// channelMax) into table. Fails (false, table emptied) when a new colour
// arrives while more than limit colours are already counted: limit + 1
// distinct colours are accepted.
bool BuildColorHash(const std::vector<uint8_t>& pixels, int channelMax, int32_t limit,
                    ColorHashTable& table);

// One entry per distinct colour in bucket order, newest first within a bucket;
// that order is what the first box sort receives. Nothing when there are too
// many colours.
std::optional<std::vector<HistogramEntry>> BuildHistogram(const std::vector<uint8_t>& pixels,
                                                          int channelMax, int32_t limit);
