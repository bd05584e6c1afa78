#include "quant/MapColors.h"

#include <memory>

#include "quant/ColorHash.h"

int NearestColorIndex(const std::vector<ColorMapEntry>& colorMap, uint8_t c0, uint8_t c1, uint8_t c2) {
  int best = 0;
  int bestDistance = 2000000000;
  for (size_t i = 0; i < colorMap.size(); ++i) {
    const int d0 = int(c0) - colorMap[i][0];
    const int d1 = int(c1) - colorMap[i][1];
    const int d2 = int(c2) - colorMap[i][2];
    const int distance = d0 * d0 + d1 * d1 + d2 * d2;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(i);
    }
  }
  return best;
}

void MapPixelsToColorMap(const uint8_t* pixels, size_t pixelCount, const ComponentScale& scale,
                         int channelMax, const std::vector<ColorMapEntry>& colorMap, uint8_t* pic8) {
  auto cache = std::make_unique<ColorHashTable>();
  ClearColorHash(*cache, channelMax);
  const uint8_t* p = pixels;
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint8_t c0 = scale[p[0]], c1 = scale[p[1]], c2 = scale[p[2]];
    const int32_t n = FindColorNode(*cache, c0, c1, c2);
    int32_t index;
    if (n >= 0) {
      index = cache->nodes[size_t(n)].value;
    } else {
      index = NearestColorIndex(colorMap, c0, c1, c2);
      InsertColorNode(*cache, c0, c1, c2, index);
    }
    pic8[i] = uint8_t(index);
  }
}
