#include "host/finish/TransparentRuns.h"

#include <cstddef>

void LengthenTransparentRuns(GifRecordFrame& f, const ShownScreen& before) {
  if (f.transparent < 0) return;
  const uint8_t transparent = static_cast<uint8_t>(f.transparent);
  bool afterTransparent = false;
  for (int y = 0; y < f.height; ++y) {
    const int sy = f.top + y;
    for (int x = 0; x < f.width; ++x) {
      uint8_t& p = f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
      const int sx = f.left + x;
      if (p != transparent && afterTransparent && sx >= 0 && sy >= 0 && sx < before.width && sy < before.height &&
          static_cast<size_t>(p) < f.colors.size()) {
        const uint32_t shown =
            before.pixels[static_cast<size_t>(sy) * static_cast<size_t>(before.width) + static_cast<size_t>(sx)];
        if (shown == f.colors[p]) p = transparent;
      }
      afterTransparent = p == transparent;
    }
  }
}
