// The exact path of the colour reduction on bands of rows of a large cell,
// side by side, for a cell whose colours stay clear of the limit.
#pragma once

#include <cstdint>

#include "frame/CellColors.h"
#include "frame/TransparentColor.h"

// With at most M - 2 distinct colours no pixel of the sequential scan meets
// the limit, transparent pixels or not: each colour's index is its place in
// order of first appearance, which the bands' own orders merged band after
// band give. Fills `out` (whose pixels8 holds the cell's pixels, all zero) as
// ReduceCellColors' scan would and says true; false, with `out` as it came,
// when the cell is too small to split, only one thread may run, or the cell
// has more colours: then the scan decides.
bool ReduceInBands(const uint8_t* cell, const Rect& place, const uint8_t* screenRef, Screen screen,
                   const TransparentTest& test, int M, CellColors& out);
