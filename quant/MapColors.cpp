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

void MapPixelsToColorMap(const std::vector<uint8_t>& pixels,
                         const std::vector<ColorMapEntry>& colorMap, uint8_t* pic8) {
  auto cache = std::make_unique<ColorHashTable>();
  ClearColorHash(*cache);
  const size_t pixelCount = pixels.size() / 3;
  // Runs of one colour skip the hash, as when counting.
  uint32_t lastColor = 0;
  int32_t lastIndex = -1;
  const uint8_t* p = pixels.data();
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint32_t color = PackColor(p[0], p[1], p[2]);
    if (lastIndex < 0 || color != lastColor) {
      const int bucket = HashColor(p[0], p[1], p[2]);
      const int32_t n = FindColorNode(*cache, bucket, color);
      if (n >= 0) {
        lastIndex = cache->nodes[n].value;
      } else {
        lastIndex = NearestColorIndex(colorMap, p[0], p[1], p[2]);
        InsertColorNode(*cache, bucket, color, lastIndex);
      }
      lastColor = color;
    }
    pic8[i] = uint8_t(lastIndex);
  }
}
