// Mapping every pixel to its nearest colour-map entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quant/Histogram.h"
#include "quant/SplitColorBoxes.h"

// What the mapping needs besides its input and output, kept from call to call.
struct MapScratch {
  ScratchArray<uint8_t> entryOf{size_t(kMaxColors)};    // by colour number
  ScratchArray<uint8_t> entryThen{size_t(kMaxColors)};  // by number before a renumbering
  ScratchArray<uint16_t> byCell{size_t(kMaxColors)};    // colour numbers, cell by cell
  ScratchArray<uint16_t> cellOf{size_t(kMaxColors)};    // by colour number
  std::vector<int32_t> cellStart;
};

// Writes one index per pixel to pic8: the entry of colorMap (at most 256
// entries) at the smallest squared distance from the pixel's colour as
// counts holds it, the lowest index winning a tie. The search runs once per
// colour, before any pixel is mapped.
void MapPixelsToColorMap(size_t pixelCount, const std::vector<ColorMapEntry>& colorMap, const ColorCounts& counts,
                         MapScratch& scratch, uint8_t* pic8);
