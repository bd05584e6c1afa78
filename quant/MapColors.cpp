#include "quant/MapColors.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// A search of all entries for every colour costs 256 distances a colour. The
// colour cube is cut into 8 cells a side, each of those into 4 a side, and a
// colour is searched for only among the entries that can be nearest to
// anything in its small cell (found from those of its large cell): about 10
// to 30 on photographs.
constexpr int kLargeCellBits = 3;
constexpr int kSmallCellBits = 2;  // more, within a large cell
// Finding a cell's candidates costs about what searching all the entries it
// is found from costs for two colours; a cell with fewer is searched so.
constexpr int32_t kFewColors = 2;

// Colour-map entries, in index order, that may be nearest to a colour of
// some region of the colour cube.
struct Candidates {
  int count = 0;
  std::array<std::array<int32_t, 256>, 3> planes;  // the entries' components
  std::array<int32_t, 256> entry;                  // their indices in the map
};

// The candidates of `from` that can be nearest to some colour of the cell
// whose components run from lo to lo + side - 1: those whose least possible
// distance to the cell is at most the smallest greatest distance of any.
// Every colour inside is at most that far from its nearest entry, so every
// entry nearest to it stays, in index order, and the lowest index still wins
// a tie.
void CellCandidates(const Candidates& from, const int32_t lo[3], int32_t side, Candidates& out) {
  std::array<int32_t, 256> least, greatest;
  for (int j = 0; j < from.count; ++j) {
    int32_t l = 0, g = 0;
    for (size_t k = 0; k < 3; ++k) {
      const int32_t m = from.planes[k][size_t(j)], hi = lo[k] + side - 1;
      const int32_t in = std::max(std::max(lo[k] - m, m - hi), 0);
      const int32_t out = std::max(m - lo[k], hi - m);
      l += in * in;
      g += out * out;
    }
    least[size_t(j)] = l;
    greatest[size_t(j)] = g;
  }
  int32_t bound = std::numeric_limits<int32_t>::max();
  for (int j = 0; j < from.count; ++j) bound = std::min(bound, greatest[size_t(j)]);
  out.count = 0;
  for (int j = 0; j < from.count; ++j) {
    if (least[size_t(j)] > bound) continue;
    const size_t c = size_t(out.count++);
    for (size_t k = 0; k < 3; ++k) out.planes[k][c] = from.planes[k][size_t(j)];
    out.entry[c] = from.entry[size_t(j)];
  }
}

// The smallest of distance * 256 + index is the nearest entry, the lowest
// index among equally near ones: one minimum, without a branch the data
// would mispredict, and a loop the compiler vectorises.
int NearestEntry(const Candidates& candidates, const int32_t c[3]) {
  int32_t best = std::numeric_limits<int32_t>::max();
  for (size_t j = 0; j < size_t(candidates.count); ++j) {
    const int32_t d0 = c[0] - candidates.planes[0][j], d1 = c[1] - candidates.planes[1][j],
                  d2 = c[2] - candidates.planes[2][j];
    best = std::min(best, (d0 * d0 + d1 * d1 + d2 * d2) << 8 | candidates.entry[j]);
  }
  return best & 255;
}

// The nearest entry of every colour of the list, by colour number. Colours
// are sorted by small cell; a small cell's number holds its large cell's in
// the high bits, so the small cells of a large cell come one after another.
void FindNearestEntries(const ColorList& list, const std::vector<ColorMapEntry>& colorMap, MapScratch& scratch) {
  constexpr int kCellBits = kLargeCellBits + kSmallCellBits;
  constexpr uint32_t kSmallMask = (1u << kSmallCellBits) - 1;
  const int bits = list.bits;
  const uint32_t mask = (1u << bits) - 1;
  const int shift = bits - kCellBits;
  const size_t cells = size_t(1) << 3 * kCellBits;
  // Counted two places up and filled one place up, the starts end up where
  // they belong: cell c holds byCell[cellStart[c] .. cellStart[c + 1] - 1].
  scratch.cellStart.assign(cells + 2, 0);
  for (int32_t i = 0; i < list.size; ++i) {
    const uint32_t key = list.keys[size_t(i)];
    const uint32_t c0 = (key & mask) >> shift, c1 = (key >> bits & mask) >> shift, c2 = key >> 2 * bits >> shift;
    const uint32_t large =
        c0 >> kSmallCellBits | (c1 >> kSmallCellBits) << kLargeCellBits | (c2 >> kSmallCellBits) << 2 * kLargeCellBits;
    const uint32_t small =
        (c0 & kSmallMask) | (c1 & kSmallMask) << kSmallCellBits | (c2 & kSmallMask) << 2 * kSmallCellBits;
    const uint32_t cell = large << 3 * kSmallCellBits | small;
    scratch.cellOf[size_t(i)] = uint16_t(cell);
    ++scratch.cellStart[cell + 2];
  }
  for (size_t c = 2; c <= cells; ++c) scratch.cellStart[c] += scratch.cellStart[c - 1];
  for (int32_t i = 0; i < list.size; ++i) {
    scratch.byCell[size_t(scratch.cellStart[size_t(scratch.cellOf[size_t(i)]) + 1]++)] = uint16_t(i);
  }

  Candidates all;
  all.count = int(colorMap.size());
  for (size_t j = 0; j < colorMap.size(); ++j) {
    for (size_t k = 0; k < 3; ++k) all.planes[k][j] = colorMap[j][k];
    all.entry[j] = int32_t(j);
  }
  // The colours byCell[first .. end - 1] among candidates that hold every
  // entry that can be nearest to any of them.
  auto search = [&](const Candidates& candidates, int32_t first, int32_t end) {
    for (int32_t n = first; n < end; ++n) {
      const uint16_t i = scratch.byCell[size_t(n)];
      const uint32_t key = list.keys[i];
      const int32_t c[3] = {int32_t(key & mask), int32_t(key >> bits & mask), int32_t(key >> 2 * bits)};
      scratch.entryOf[i] = uint8_t(NearestEntry(candidates, c));
    }
  };
  Candidates inLarge, inSmall;
  const size_t smallPerLarge = size_t(1) << 3 * kSmallCellBits;
  for (size_t large = 0; large < cells / smallPerLarge; ++large) {
    const size_t firstCell = large * smallPerLarge;
    if (scratch.cellStart[firstCell] == scratch.cellStart[firstCell + smallPerLarge]) continue;
    const uint32_t l0 = uint32_t(large) & ((1u << kLargeCellBits) - 1),
                   l1 = uint32_t(large) >> kLargeCellBits & ((1u << kLargeCellBits) - 1),
                   l2 = uint32_t(large) >> 2 * kLargeCellBits;
    const int32_t largeLo[3] = {int32_t(l0 << kSmallCellBits << shift), int32_t(l1 << kSmallCellBits << shift),
                                int32_t(l2 << kSmallCellBits << shift)};
    if (scratch.cellStart[firstCell + smallPerLarge] - scratch.cellStart[firstCell] <= kFewColors) {
      search(all, scratch.cellStart[firstCell], scratch.cellStart[firstCell + smallPerLarge]);
      continue;
    }
    CellCandidates(all, largeLo, int32_t(1) << (kSmallCellBits + shift), inLarge);
    for (size_t cell = firstCell; cell < firstCell + smallPerLarge; ++cell) {
      const int32_t first = scratch.cellStart[cell], end = scratch.cellStart[cell + 1];
      if (first == end) continue;
      if (end - first <= kFewColors) {
        search(inLarge, first, end);
        continue;
      }
      const uint32_t s = uint32_t(cell) & ((1u << 3 * kSmallCellBits) - 1);
      const int32_t lo[3] = {largeLo[0] + int32_t((s & kSmallMask) << shift),
                             largeLo[1] + int32_t((s >> kSmallCellBits & kSmallMask) << shift),
                             largeLo[2] + int32_t((s >> 2 * kSmallCellBits) << shift)};
      CellCandidates(inLarge, lo, int32_t(1) << shift, inSmall);
      search(inSmall, first, end);
    }
  }
}

}  // namespace

void MapPixelsToColorMap(size_t pixelCount, const std::vector<ColorMapEntry>& colorMap, const ColorCounts& counts,
                         MapScratch& scratch, uint8_t* pic8) {
  FindNearestEntries(counts.list, colorMap, scratch);
  const uint16_t* numbers = counts.pixelNumbers.get();
  size_t i = 0;
  for (int r = 0; r < counts.renumberingCount; ++r) {
    const Renumbering& renumbering = counts.renumberings[size_t(r)];
    uint8_t* entryThen = scratch.entryThen.data();
    for (int32_t n = 0; n < renumbering.count; ++n) entryThen[n] = scratch.entryOf[renumbering.toFinal[size_t(n)]];
    for (; i < renumbering.endPixel; ++i) pic8[i] = entryThen[numbers[i]];
  }
  const uint8_t* entryOf = scratch.entryOf.data();
  for (; i < pixelCount; ++i) pic8[i] = entryOf[numbers[i]];
}
