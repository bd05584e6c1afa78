// Compacting, sorting and comparing colour tables.
#include <algorithm>
#include <array>
#include <cstring>

#include "frame/Palette.h"

namespace {

// One table entry while it is being sorted.
struct SortRecord {
  uint8_t rgb[3];
  uint8_t index;  // position before the sort
  uint8_t map;    // new position of the entry that was at this position
};

bool SameEntry(const ColorTable& t, int a, int b) { return TableRgb(t, a) == TableRgb(t, b); }

SortRecord RecordOf(const ColorTable& t, int i) {
  SortRecord r{};
  r.rgb[0] = TableRed(t, i);
  r.rgb[1] = TableGreen(t, i);
  r.rgb[2] = TableBlue(t, i);
  r.index = static_cast<uint8_t>(i);
  return r;
}

void Store(ColorTable& t, int i, const uint8_t* rgb) {
  TableRed(t, i) = rgb[0];
  TableGreen(t, i) = rgb[1];
  TableBlue(t, i) = rgb[2];
}

// Stable, so entries of equal colour keep their order on every platform.
void SortRecords(std::array<SortRecord, 256>& recs, int n) {
  std::stable_sort(recs.begin(), recs.begin() + n,
                   [](const SortRecord& a, const SortRecord& b) { return cmp_clrs(a.rgb, b.rgb) < 0; });
}

}  // namespace

int cmp_clrs(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return 0;
}

void CompactPalette(ColorTable& table, int& count, int& index) {
  const bool tracked = index >= 0 && index < 256;
  const SortRecord kept = tracked ? RecordOf(table, index) : SortRecord{};

  // Entries below `out` are the first occurrences so far; entries out..j-1 are
  // untouched duplicates, so comparing with all k < j finds earlier colours.
  count = 256;
  int out = 0;
  for (int j = 0; j < 256; ++j) {
    bool seen = false;
    for (int k = 0; k < j && !seen; ++k) seen = SameEntry(table, k, j);
    if (seen) {
      --count;
    } else {
      if (out != j) Store(table, out, RecordOf(table, j).rgb);
      ++out;
    }
  }

  std::array<SortRecord, 256> recs{};
  for (int i = 0; i < count; ++i) recs[static_cast<size_t>(i)] = RecordOf(table, i);
  SortRecords(recs, count);
  for (int i = 0; i < count; ++i) {
    Store(table, i, recs[static_cast<size_t>(i)].rgb);
    if (tracked && cmp_clrs(recs[static_cast<size_t>(i)].rgb, kept.rgb) == 0) index = i;
  }
}

void SortColorTable(int w, int h, uint8_t* pixels8, ColorTable& table, int n) {
  n = std::clamp(n, 0, 256);
  std::array<SortRecord, 256> recs{};
  for (int i = 0; i < n; ++i) recs[static_cast<size_t>(i)] = RecordOf(table, i);
  SortRecords(recs, n);
  for (int i = 0; i < n; ++i) {
    Store(table, i, recs[static_cast<size_t>(i)].rgb);
    recs[recs[static_cast<size_t>(i)].index].map = static_cast<uint8_t>(i);
  }
  // Values of n or more have no record that was written; they become 0.
  if (w <= 0 || h <= 0) return;
  std::array<uint8_t, 256> map{};
  bool inOrder = true;  // the entries below n kept their places
  for (int v = 0; v < 256; ++v) {
    map[static_cast<size_t>(v)] = recs[static_cast<size_t>(v)].map;
    if (v < n && map[static_cast<size_t>(v)] != v) inOrder = false;
  }
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (inOrder) {
    // Only the values of n or more change: a pass without table reads.
    const unsigned limit = static_cast<unsigned>(n);
    for (size_t p = 0; p < pixels; ++p) pixels8[p] = pixels8[p] < limit ? pixels8[p] : 0;
    return;
  }
  // Eight pixels a step, read and written as one word.
  size_t p = 0;
  for (; p + 8 <= pixels; p += 8) {
    uint64_t in;
    std::memcpy(&in, pixels8 + p, sizeof in);
    uint64_t renumbered = 0;
    for (int b = 0; b < 8; ++b) renumbered |= uint64_t{map[(in >> (8 * b)) & 0xFF]} << (8 * b);
    std::memcpy(pixels8 + p, &renumbered, sizeof renumbered);
  }
  for (; p < pixels; ++p) pixels8[p] = map[pixels8[p]];
}

int SameColorTable(const ColorTable& a, int nA, const ColorTable& b, int nB) {
  if (nA != nB) return 0;
  const int n = std::clamp(nA, 0, 256);
  for (int i = 0; i < n; ++i)
    if (TableRgb(a, i) != TableRgb(b, i)) return 0;
  return 1;
}
