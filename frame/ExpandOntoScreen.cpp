// Pastes a cell onto the first frame (Expand & Store).
#include <algorithm>

#include "frame/Geometry.h"

std::vector<uint8_t> ExpandOntoScreen(const uint8_t* firstFrame24, Screen screen, const uint8_t* cell,
                                      const Rect& place) {
  const Rect area = screen.Area();
  if (area.Empty()) return {};
  const size_t n = static_cast<size_t>(area.w) * static_cast<size_t>(area.h);
  std::vector<uint8_t> out(n * 3);
  // The first frame is stored red first; the result is in cell byte order.
  for (size_t i = 0; i < n; ++i) {
    out[3 * i] = firstFrame24[3 * i + 2];
    out[3 * i + 1] = firstFrame24[3 * i + 1];
    out[3 * i + 2] = firstFrame24[3 * i];
  }
  // Only the part of the cell that lies on the screen is copied.
  const Rect shown = Intersect(place, area);
  if (shown.Empty()) return out;
  const size_t span = static_cast<size_t>(shown.w) * 3;
  for (int64_t sy = shown.y; sy < shown.Bottom(); ++sy) {
    // Cell coordinates of the row's first shown pixel; both lie inside the cell.
    const int64_t cx = int64_t{shown.x} - place.x, cy = sy - place.y;
    const uint8_t* src = cell + static_cast<size_t>((cy * place.w + cx) * 3);
    uint8_t* dst = out.data() + static_cast<size_t>((sy * area.w + shown.x) * 3);
    std::copy(src, src + span, dst);
  }
  return out;
}
