#include "quant/SplitColorBoxes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The component to sort a box by, and the range of its values there.
struct SortKey {
  int component;
  int lo, hi;
};

// The component with the largest luminance-weighted spread; ties prefer
// component 0, then component 1.
SortKey ChooseSortKey(const HistogramEntry* entries, int32_t count) {
  int lo[3] = {255, 255, 255};
  int hi[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], int(entries[i].color[k]));
      hi[k] = std::max(hi[k], int(entries[i].color[k]));
    }
  }
  const int s0 = 77 * (hi[0] - lo[0]);
  const int s1 = 150 * (hi[1] - lo[1]);
  const int s2 = 29 * (hi[2] - lo[2]);
  const int k = s0 >= s1 && s0 >= s2 ? 0 : s1 >= s2 ? 1 : 2;
  return SortKey{k, lo[k], hi[k]};
}

// Sorts by one component, ascending, equal components keeping their order. A
// counting sort over the values the box holds does that in two passes, and
// being stable it gives exactly what any stable sort by that component gives.
void SortByComponent(HistogramEntry* entries, int32_t count, const SortKey& key, std::vector<HistogramEntry>& buffer) {
  const size_t k = size_t(key.component);
  std::array<int32_t, 257> start;
  const size_t values = size_t(key.hi - key.lo + 1);
  std::fill(start.begin(), start.begin() + values + 1, 0);
  for (int32_t i = 0; i < count; ++i) ++start[size_t(entries[i].color[k] - key.lo) + 1];
  for (size_t v = 1; v < values; ++v) start[v] += start[v - 1];
  if (buffer.size() < size_t(count)) buffer.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) buffer[size_t(start[size_t(entries[i].color[k] - key.lo)]++)] = entries[i];
  std::copy(buffer.begin(), buffer.begin() + count, entries);
}

// Splits box (of at least 2 colours) at its pixel-count median; returns the new
// upper part. Every split leaves at least one colour on each side.
ColorBox SplitBox(HistogramEntry* histogram, ColorBox& box, std::vector<HistogramEntry>& buffer) {
  HistogramEntry* entries = histogram + box.first;
  SortByComponent(entries, box.colorCount, ChooseSortKey(entries, box.colorCount), buffer);
  const int32_t n = box.colorCount;
  const int32_t half = box.pixelCount / 2;
  int32_t lower = entries[0].count;
  int32_t i = 1;
  while (i < n - 1 && lower < half) {
    lower += entries[i].count;
    ++i;
  }
  const ColorBox upper{box.first + i, n - i, box.pixelCount - lower};
  box.colorCount = i;
  box.pixelCount = lower;
  return upper;
}

// Puts the boxes back in order, largest pixel count first, equal counts
// keeping their order, after boxes[split] has shrunk and a new box has been
// added at the end; the others are in that order already. What a stable sort
// would do: the shrunk box moves down past every later box that is now
// larger, the new one up past every box that is smaller.
void ReorderBoxes(std::vector<ColorBox>& boxes, size_t split) {
  const ColorBox shrunk = boxes[split];
  size_t j = split;
  for (; j + 2 < boxes.size() && boxes[j + 1].pixelCount > shrunk.pixelCount; ++j) boxes[j] = boxes[j + 1];
  boxes[j] = shrunk;
  const ColorBox added = boxes.back();
  j = boxes.size() - 1;
  for (; j > 0 && boxes[j - 1].pixelCount < added.pixelCount; --j) boxes[j] = boxes[j - 1];
  boxes[j] = added;
}

ColorMapEntry BoxMean(const HistogramEntry* histogram, const ColorBox& box) {
  // 64 bits: a component times a pixel count overflows 32 on large images.
  int64_t sum[3] = {0, 0, 0};
  int64_t pixels = 0;
  for (int32_t i = box.first; i < box.first + box.colorCount; ++i) {
    const HistogramEntry& e = histogram[i];
    for (int k = 0; k < 3; ++k) sum[k] += int64_t(e.color[k]) * e.count;
    pixels += e.count;
  }
  return {uint8_t(sum[0] / pixels), uint8_t(sum[1] / pixels), uint8_t(sum[2] / pixels)};
}

}  // namespace

std::vector<ColorMapEntry> SplitColorBoxes(HistogramEntry* histogram, int32_t count, int32_t pixelCount, int N,
                                           std::vector<HistogramEntry>& sortBuffer) {
  std::vector<ColorBox> boxes;
  boxes.reserve(size_t(N));
  boxes.push_back(ColorBox{0, count, pixelCount});
  while (int(boxes.size()) < N) {
    auto splittable = std::find_if(boxes.begin(), boxes.end(), [](const ColorBox& b) { return b.colorCount >= 2; });
    if (splittable == boxes.end()) break;
    const size_t split = size_t(splittable - boxes.begin());
    const ColorBox upper = SplitBox(histogram, boxes[split], sortBuffer);
    boxes.push_back(upper);
    ReorderBoxes(boxes, split);
  }
  std::vector<ColorMapEntry> colorMap(size_t(N), ColorMapEntry{0, 0, 0});
  for (size_t b = 0; b < boxes.size(); ++b) colorMap[b] = BoxMean(histogram, boxes[b]);
  return colorMap;
}
