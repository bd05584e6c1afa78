#include "quant/Histogram.h"

#include <algorithm>
#include <memory>

bool BuildColorHash(const std::vector<uint8_t>& pixels, int32_t limit, ColorHashTable& table) {
  ClearColorHash(table);
  const size_t pixelCount = pixels.size() / 3;
  table.nodes.reserve(std::min<size_t>(pixelCount, size_t(limit) + 1));
  int32_t distinct = 0;
  // Runs of one colour are common; remembering the last node skips their hashing.
  uint32_t lastColor = 0;
  int32_t lastNode = -1;
  const uint8_t* p = pixels.data();
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint32_t color = PackColor(p[0], p[1], p[2]);
    if (lastNode >= 0 && color == lastColor) {
      ++table.nodes[lastNode].value;
      continue;
    }
    const int bucket = HashColor(p[0], p[1], p[2]);
    int32_t n = FindColorNode(table, bucket, color);
    if (n >= 0) {
      ++table.nodes[n].value;
    } else {
      if (distinct > limit) {
        ClearColorHash(table);
        return false;
      }
      ++distinct;
      n = InsertColorNode(table, bucket, color, 1);
    }
    lastColor = color;
    lastNode = n;
  }
  return true;
}

std::optional<std::vector<HistogramEntry>> BuildHistogram(const std::vector<uint8_t>& pixels,
                                                          int32_t limit) {
  // 26 KB of bucket heads: kept off the stack of the host's UI thread.
  auto table = std::make_unique<ColorHashTable>();
  if (!BuildColorHash(pixels, limit, *table)) return std::nullopt;
  std::vector<HistogramEntry> histogram;
  histogram.reserve(table->nodes.size());
  for (int bucket = 0; bucket < kColorHashBuckets; ++bucket) {
    for (int32_t n = table->heads[bucket]; n >= 0; n = table->nodes[n].next) {
      const ColorHashNode& node = table->nodes[n];
      histogram.push_back(HistogramEntry{
          {uint8_t(node.color), uint8_t(node.color >> 8), uint8_t(node.color >> 16)}, node.value});
    }
  }
  return histogram;
}
