// Mapping every pixel to its nearest colour-map entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quant/Precision.h"
#include "quant/SplitColorBoxes.h"

// The colour map as one array per component, so the distances to all entries
// are computed many at a time.
struct ColorMapPlanes {
  int count = 0;
  std::array<std::array<int32_t, 256>, 3> planes{};
};

// colorMap has at most 256 entries.
ColorMapPlanes MakeColorMapPlanes(const std::vector<ColorMapEntry>& colorMap);

// The entry with the smallest squared distance; the lowest index wins a tie.
int NearestColorIndex(const ColorMapPlanes& map, uint8_t c0, uint8_t c1, uint8_t c2);

// Writes one index per pixel (3 bytes each, taken at the working precision
// scale, every scaled component at most channelMax) to pic8. A cache of
// colours already seen means the search over the map runs once per distinct
// colour.
void MapPixelsToColorMap(const uint8_t* pixels, size_t pixelCount, const ComponentScale& scale,
                         int channelMax, const std::vector<ColorMapEntry>& colorMap, uint8_t* pic8);
