#include "quant/MapColors.h"

#include <algorithm>
#include <memory>

#include "quant/ColorHash.h"
#include "quant/ColorIndex.h"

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

void MapPixelsToColorMap(const uint8_t* pixels, size_t pixelCount, const ComponentScale& scale,
                         int channelMax, const std::vector<ColorMapEntry>& colorMap, uint8_t* pic8) {
  const ColorMapPlanes map = MakeColorMapPlanes(colorMap);
  // The cache: colour and chosen index in the chained table, found again
  // through the index beside it.
  auto cache = std::make_unique<ColorHashTable>();
  ClearColorHash(*cache);
  ColorIndex lookup;
  ClearColorIndex(lookup, channelMax);
  const uint8_t* p = pixels;
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint8_t c0 = scale[p[0]], c1 = scale[p[1]], c2 = scale[p[2]];
    int32_t index;
    if (const int32_t* cached = FindColorValue(lookup, c0, c1, c2)) {
      index = *cached;
    } else {
      index = NearestColorIndex(map, c0, c1, c2);
      InsertColorNode(*cache, c0, c1, c2, index);
      AddColorValue(lookup, c0, c1, c2, index);
    }
    pic8[i] = uint8_t(index);
  }
}
