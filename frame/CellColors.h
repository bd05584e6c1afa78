// Reducing a cell to an 8-bit image with its colour table, and marking its
// transparent pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/ColorTable.h"
#include "frame/Rect.h"

// What the host hands the colour work for one call: the colour it counts as
// transparent and where progress goes (no function: nothing is reported).
struct HostContext {
  uint8_t transparentColor[3] = {255, 0, 255};  // red, green, blue
  int32_t (*ReportProgress)(int32_t percent, uint32_t progressContext) = nullptr;
  uint32_t progressContext = 0;
};

struct CellColors {
  std::vector<uint8_t> pixels8;  // w * h indices, zero where unset
  ColorTable colorTable{};       // entries not filled are zero
  int numCols = 0;               // entries filled plus one
  int transparent = 0;           // 1 when a pixel passed the transparent colour test
  int reservedIndex = -1;        // on the exact path the index M given to transparent pixels; -1 after the quantizer
};

// The cell's size is `place`'s. `screenRef` is null for Add Still; for Add
// Motion it is the first frame, and `place` puts the cell on `screen`: only
// transparent pixels on the screen get the reserved index.
CellColors ReduceCellColors(const HostContext& host, const uint8_t* cell, const Rect& place, const uint8_t* screenRef,
                            Screen screen, const ColorTable& paletteTable, int transIdx, int maxColors);

// Exchanges planes 0 and 2 of a colour table.
void swapRgb8(ColorTable& table);

// Writes the diagnostic line (to the file named by AGIF_NOTE_FILE, if set), then
// gives every pixel whose 24-bit colour is transparent the low 8 bits of `index`.
// The 24-bit image has `stride` pixels per row and matches the 8-bit one pixel for pixel.
void MarkTransparentPixels(const HostContext& host, const uint8_t* cell, int stride, int w, int h, uint8_t* pixels8,
                           int index, const ColorTable& paletteTable, int transIdx);
