#include "quant/SplitColorBoxes.h"

#include <algorithm>

int redcompare(const HistogramEntry* a, const HistogramEntry* b) {
  return int(a->color[0]) - int(b->color[0]);
}

int greencompare(const HistogramEntry* a, const HistogramEntry* b) {
  return int(a->color[1]) - int(b->color[1]);
}

int bluecompare(const HistogramEntry* a, const HistogramEntry* b) {
  return int(a->color[2]) - int(b->color[2]);
}

int sumcompare(const ColorBox* a, const ColorBox* b) { return b->pixelCount - a->pixelCount; }

namespace {

using EntryCompare = int (*)(const HistogramEntry*, const HistogramEntry*);

// The axis with the largest luminance-weighted spread; ties prefer component 0,
// then component 1.
EntryCompare ChooseSortAxis(const HistogramEntry* entries, int32_t count) {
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
  if (s0 >= s1 && s0 >= s2) return redcompare;
  if (s1 >= s2) return greencompare;
  return bluecompare;
}

// Splits box (of at least 2 colours) at its pixel-count median; returns the new
// upper part. Every split leaves at least one colour on each side.
ColorBox SplitBox(std::vector<HistogramEntry>& histogram, ColorBox& box) {
  HistogramEntry* entries = histogram.data() + box.first;
  const EntryCompare compare = ChooseSortAxis(entries, box.colorCount);
  // Stable, so equal components keep the histogram's order on every platform.
  std::stable_sort(entries, entries + box.colorCount,
                   [compare](const HistogramEntry& a, const HistogramEntry& b) {
                     return compare(&a, &b) < 0;
                   });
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

ColorMapEntry BoxMean(const std::vector<HistogramEntry>& histogram, const ColorBox& box) {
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

std::vector<ColorMapEntry> SplitColorBoxes(std::vector<HistogramEntry>& histogram,
                                           int32_t pixelCount, int N) {
  std::vector<ColorBox> boxes;
  boxes.reserve(size_t(N));
  boxes.push_back(ColorBox{0, int32_t(histogram.size()), pixelCount});
  while (int(boxes.size()) < N) {
    auto splittable = std::find_if(boxes.begin(), boxes.end(),
                                   [](const ColorBox& b) { return b.colorCount >= 2; });
    if (splittable == boxes.end()) break;
    const ColorBox upper = SplitBox(histogram, *splittable);
    boxes.push_back(upper);
    std::stable_sort(boxes.begin(), boxes.end(), [](const ColorBox& a, const ColorBox& b) {
      return sumcompare(&a, &b) < 0;
    });
  }
  std::vector<ColorMapEntry> colorMap(size_t(N), ColorMapEntry{0, 0, 0});
  for (size_t b = 0; b < boxes.size(); ++b) colorMap[b] = BoxMean(histogram, boxes[b]);
  return colorMap;
}
