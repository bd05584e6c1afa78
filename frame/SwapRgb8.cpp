// The quantizer fills its table in the cell's byte order (blue first); this puts
// red back in plane 0.
#include <algorithm>

#include "frame/CellColors.h"

void swapRgb8(ColorTable& table) { std::swap_ranges(table.begin(), table.begin() + 256, table.begin() + 512); }
