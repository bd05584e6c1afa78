#include "quant/MapColors.h"

#include <algorithm>

namespace {

// Cells per component for the nearest-entry search, a power of two.
constexpr int kCellBits = 4;

// The entries that can be nearest to some colour of the cell whose corner is
// lo (each component spanning lo .. lo + side - 1): every entry whose closest
// possible distance to the cell is no more than the smallest farthest one.
// The farthest distance of any entry bounds the nearest distance of every
// colour inside, so all entries at the nearest distance are kept, and kept in
// index order, so the lowest index still wins a tie. index gets the entry of
// each candidate.
ColorMapPlanes CellCandidates(const ColorMapPlanes& map, const int32_t lo[3], int32_t side,
                              std::array<uint8_t, 256>& index) {
  std::array<int32_t, 256> nearest, farthest;
  for (int j = 0; j < map.count; ++j) {
    int32_t n = 0, f = 0;
    for (int k = 0; k < 3; ++k) {
      const int32_t m = map.planes[size_t(k)][size_t(j)];
      const int32_t below = lo[k] - m, above = m - (lo[k] + side - 1);
      const int32_t in = std::max(std::max(below, above), 0);
      const int32_t out = std::max(m - lo[k], lo[k] + side - 1 - m);
      n += in * in;
      f += out * out;
    }
    nearest[size_t(j)] = n;
    farthest[size_t(j)] = f;
  }
  int32_t bound = farthest[0];
  for (int j = 1; j < map.count; ++j) bound = std::min(bound, farthest[size_t(j)]);
  ColorMapPlanes candidates;
  for (int j = 0; j < map.count; ++j) {
    if (nearest[size_t(j)] > bound) continue;
    const size_t c = size_t(candidates.count++);
    for (size_t k = 0; k < 3; ++k) candidates.planes[k][c] = map.planes[k][size_t(j)];
    index[c] = uint8_t(j);
  }
  return candidates;
}

// The nearest entry of every colour of the list, by colour number. The
// search runs cell by cell over the few entries that can win in the cell.
void FindNearestEntries(const ColorList& list, const ColorMapPlanes& map, MapScratch& scratch) {
  const int bits = list.bits;
  const uint32_t mask = (1u << bits) - 1;
  const int shift = bits - kCellBits;
  const size_t cells = size_t(1) << 3 * kCellBits;
  scratch.cellStart.assign(cells + 1, 0);
  for (int32_t i = 0; i < list.size; ++i) {
    const uint32_t key = list.keys[size_t(i)];
    const uint32_t cell = (key & mask) >> shift | ((key >> bits & mask) >> shift) << kCellBits |
                          (key >> 2 * bits >> shift) << 2 * kCellBits;
    scratch.cellOf[size_t(i)] = uint16_t(cell);
    ++scratch.cellStart[cell + 1];
  }
  for (size_t c = 1; c <= cells; ++c) scratch.cellStart[c] += scratch.cellStart[c - 1];
  {
    std::vector<int32_t>& next = scratch.cellStart;  // advanced while filling, then shifted back
    for (int32_t i = 0; i < list.size; ++i) scratch.byCell[size_t(next[scratch.cellOf[size_t(i)]]++)] = uint16_t(i);
    for (size_t c = cells; c > 0; --c) next[c] = next[c - 1];
    next[0] = 0;
  }
  std::array<uint8_t, 256> index;
  for (size_t cell = 0; cell < cells; ++cell) {
    const int32_t first = scratch.cellStart[cell], end = scratch.cellStart[cell + 1];
    if (first == end) continue;
    const int32_t lo[3] = {int32_t(cell & ((1u << kCellBits) - 1)) << shift,
                           int32_t(cell >> kCellBits & ((1u << kCellBits) - 1)) << shift,
                           int32_t(cell >> 2 * kCellBits) << shift};
    const ColorMapPlanes candidates = CellCandidates(map, lo, int32_t(1) << shift, index);
    for (int32_t n = first; n < end; ++n) {
      const uint16_t i = scratch.byCell[size_t(n)];
      const uint32_t key = list.keys[i];
      scratch.entryOf[i] = index[size_t(NearestColorIndex(candidates, uint8_t(key & mask), uint8_t(key >> bits & mask),
                                                         uint8_t(key >> 2 * bits)))];
    }
  }
}

}  // namespace

ColorMapPlanes MakeColorMapPlanes(const std::vector<ColorMapEntry>& colorMap) {
  ColorMapPlanes map;
  map.count = int(colorMap.size());
  for (size_t i = 0; i < colorMap.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) map.planes[k][i] = colorMap[i][k];
  }
  return map;
}

int NearestColorIndex(const ColorMapPlanes& map, uint8_t c0, uint8_t c1, uint8_t c2) {
  // All distances first (a loop the compiler vectorises), then the first
  // smallest: the same entry as keeping the best one that is strictly closer.
  std::array<int32_t, 256> distance;
  const int32_t* m0 = map.planes[0].data();
  const int32_t* m1 = map.planes[1].data();
  const int32_t* m2 = map.planes[2].data();
  for (int i = 0; i < map.count; ++i) {
    const int32_t d0 = int32_t(c0) - m0[i], d1 = int32_t(c1) - m1[i], d2 = int32_t(c2) - m2[i];
    distance[size_t(i)] = d0 * d0 + d1 * d1 + d2 * d2;
  }
  int32_t bestDistance = 2000000000;
  for (int i = 0; i < map.count; ++i) bestDistance = std::min(bestDistance, distance[size_t(i)]);
  int best = 0;
  while (best < map.count && distance[size_t(best)] != bestDistance) ++best;
  return best;
}

void MapPixelsToColorMap(const uint8_t* pixels, size_t pixelCount, const WorkingPrecision& precision,
                         const std::vector<ColorMapEntry>& colorMap, const ColorCounts& counts,
                         MapScratch& scratch, uint8_t* pic8) {
  FindNearestEntries(counts.list, MakeColorMapPlanes(colorMap), scratch);
  const uint8_t* entryOf = scratch.entryOf.data();
  const int bits = counts.list.bits;
  const uint8_t* p = pixels;
  if (bits > DirectColorNumbers::kMaxBits) {
    for (size_t i = 0; i < pixelCount; ++i, p += 3) pic8[i] = entryOf[counts.hashed.Number(PackColor(p[0], p[1], p[2], bits))];
    return;
  }
  const ComponentScale& scale = precision.scale;
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    pic8[i] = entryOf[counts.direct.Number(PackColor(scale[p[0]], scale[p[1]], scale[p[2]], bits))];
  }
}
