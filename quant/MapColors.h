// Mapping every pixel to its nearest colour-map entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quant/Histogram.h"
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

// What the mapping needs besides its input and output, kept from call to call.
struct MapScratch {
  std::vector<uint8_t> entryOf = std::vector<uint8_t>(size_t(kMaxColors));    // by colour number
  std::vector<uint16_t> byCell = std::vector<uint16_t>(size_t(kMaxColors));   // colour numbers, cell by cell
  std::vector<uint16_t> cellOf = std::vector<uint16_t>(size_t(kMaxColors));   // by colour number
  std::vector<int32_t> cellStart;
};

// Writes one index per pixel (3 bytes each, read at precision) to pic8.
// counts holds every colour of the pixels at that precision, so the search
// over the map runs once per colour, before any pixel is mapped.
void MapPixelsToColorMap(const uint8_t* pixels, size_t pixelCount, const WorkingPrecision& precision,
                         const std::vector<ColorMapEntry>& colorMap, const ColorCounts& counts,
                         MapScratch& scratch, uint8_t* pic8);
