#include "quant/Histogram.h"

#include <memory>

#include "quant/ColorIndex.h"

namespace {

// Whether the pixels hold at most maxColors distinct colours. A bit per
// possible colour (2 MB at full precision) finds out far faster than a table,
// so an attempt that is bound to fail costs little.
bool HasAtMostColors(const uint8_t* p, size_t pixelCount, const ComponentScale& scale,
                     int channelMax, int32_t maxColors) {
  int bits = 0;
  while ((1 << bits) <= channelMax) ++bits;
  std::vector<uint64_t> seen((size_t(1) << 3 * bits) / 64 + 1, 0);
  int32_t distinct = 0;
  for (const uint8_t* end = p + 3 * pixelCount; p != end; p += 3) {
    const uint32_t key = uint32_t(scale[p[0]]) | uint32_t(scale[p[1]]) << bits |
                         uint32_t(scale[p[2]]) << 2 * bits;
    uint64_t& word = seen[key >> 6];
    const uint64_t bit = uint64_t(1) << (key & 63);
    if (!(word & bit)) {
      word |= bit;
      if (++distinct > maxColors) return false;
    }
  }
  return true;
}

}  // namespace

bool BuildColorHash(const uint8_t* pixels, size_t pixelCount, const ComponentScale& scale,
                    int channelMax, int32_t limit, ColorHashTable& table) {
  ClearColorHash(table);
  ColorIndex counts;
  ClearColorIndex(counts, channelMax);
  // A direct array counts as fast as the bitmap could tell; the open-addressed
  // table is slower, so a doomed attempt is caught before it starts.
  if (counts.direct.empty() && !HasAtMostColors(pixels, pixelCount, scale, channelMax, limit + 1)) {
    return false;
  }
  // Nodes go into the chains when their colour first appears, exactly as when
  // counting in the chains themselves; the counts are kept in the index.
  int32_t distinct = 0;
  for (const uint8_t *p = pixels, *end = pixels + 3 * pixelCount; p != end; p += 3) {
    const uint8_t c0 = scale[p[0]], c1 = scale[p[1]], c2 = scale[p[2]];
    if (int32_t* count = FindColorValue(counts, c0, c1, c2)) {
      ++*count;
      continue;
    }
    // The count before this colour: more than limit already means one too many.
    if (distinct > limit) {
      ClearColorHash(table);
      return false;
    }
    ++distinct;
    AddColorValue(counts, c0, c1, c2, 1);
    InsertColorNode(table, c0, c1, c2, 0);
  }
  for (ColorHashNode& node : table.nodes) {
    node.value = *FindColorValue(counts, node.color[0], node.color[1], node.color[2]);
  }
  return true;
}

std::optional<std::vector<HistogramEntry>> BuildHistogram(const uint8_t* pixels, size_t pixelCount,
                                                          const ComponentScale& scale,
                                                          int channelMax, int32_t limit) {
  // 26 KB of bucket heads: kept off the stack of the host's UI thread.
  auto table = std::make_unique<ColorHashTable>();
  if (!BuildColorHash(pixels, pixelCount, scale, channelMax, limit, *table)) return std::nullopt;
  std::vector<HistogramEntry> histogram;
  histogram.reserve(table->nodes.size());
  for (int bucket = 0; bucket < kColorHashBuckets; ++bucket) {
    for (int32_t n = table->heads[size_t(bucket)]; n >= 0; n = table->nodes[size_t(n)].next) {
      const ColorHashNode& node = table->nodes[size_t(n)];
      histogram.push_back(HistogramEntry{{node.color[0], node.color[1], node.color[2]}, node.value});
    }
  }
  return histogram;
}
