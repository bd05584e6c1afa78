#include "quant/SplitColorBoxes.h"

#include <algorithm>

namespace {

// The component with the largest luminance-weighted spread; ties prefer
// component 0, then component 1.
int ChooseSortComponent(const HistogramEntry* entries, int32_t count) {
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
  if (s0 >= s1 && s0 >= s2) return 0;
  if (s1 >= s2) return 1;
  return 2;
}

// Sorts by component k, ascending, equal components keeping their order. A
// counting sort does that in two passes, and being stable it gives exactly
// what any stable sort by that component gives.
void SortByComponent(HistogramEntry* entries, int32_t count, int k, std::vector<HistogramEntry>& buffer) {
  std::array<int32_t, 257> start{};
  for (int32_t i = 0; i < count; ++i) ++start[size_t(entries[i].color[k]) + 1];
  for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
  if (buffer.size() < size_t(count)) buffer.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) buffer[size_t(start[entries[i].color[k]]++)] = entries[i];
  std::copy(buffer.begin(), buffer.begin() + count, entries);
}

// Splits box (of at least 2 colours) at its pixel-count median; returns the new
// upper part. Every split leaves at least one colour on each side.
ColorBox SplitBox(HistogramEntry* histogram, ColorBox& box, std::vector<HistogramEntry>& buffer) {
  HistogramEntry* entries = histogram + box.first;
  SortByComponent(entries, box.colorCount, ChooseSortComponent(entries, box.colorCount), buffer);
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

// Largest pixel count first, equal counts keeping their order. Only the box
// just split and the new one at the end are out of place, so an insertion
// sort (stable, like any sort that must give these bytes) takes one pass.
void SortBoxes(std::vector<ColorBox>& boxes) {
  for (size_t i = 1; i < boxes.size(); ++i) {
    const ColorBox box = boxes[i];
    size_t j = i;
    for (; j > 0 && boxes[j - 1].pixelCount < box.pixelCount; --j) boxes[j] = boxes[j - 1];
    boxes[j] = box;
  }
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

std::vector<ColorMapEntry> SplitColorBoxes(HistogramEntry* histogram, int32_t count, int32_t pixelCount,
                                           int N, std::vector<HistogramEntry>& sortBuffer) {
  std::vector<ColorBox> boxes;
  boxes.reserve(size_t(N));
  boxes.push_back(ColorBox{0, count, pixelCount});
  while (int(boxes.size()) < N) {
    auto splittable = std::find_if(boxes.begin(), boxes.end(),
                                   [](const ColorBox& b) { return b.colorCount >= 2; });
    if (splittable == boxes.end()) break;
    const ColorBox upper = SplitBox(histogram, *splittable, sortBuffer);
    boxes.push_back(upper);
    SortBoxes(boxes);
  }
  std::vector<ColorMapEntry> colorMap(size_t(N), ColorMapEntry{0, 0, 0});
  for (size_t b = 0; b < boxes.size(); ++b) colorMap[b] = BoxMean(histogram, boxes[b]);
  return colorMap;
}
