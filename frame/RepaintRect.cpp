// Where the picture a viewer shows can differ from frame 1.
#include "frame/Geometry.h"

// Frame 1 covers the screen and is what every cell is compared with, so it
// leaves nothing to repaint. A later cell leaves its own pixels on the screen
// (disposal 0 or 1) or clears its rectangle (2); either way that rectangle may
// now differ from frame 1. Disposal 3 puts back the picture from before the
// cell, which changes nothing.
Rect RepaintRect(const std::vector<CellPlace>& cells, Screen screen) {
  Rect area;
  for (size_t i = 1; i < cells.size(); ++i) {
    if (cells[i].disposal == 3) continue;
    area = BoundingBox(area, Intersect(cells[i].rect, screen.Area()));
  }
  return area;
}
