#include "host/finish/TransparentRuns.h"

#include <cstddef>

#include "host/finish/TableChoice.h"

void MakeTransparentRuns(GifRecordFrame& f, const ShownScreen& before, TransparentRuns way) {
  if (f.transparent < 0 || way == TransparentRuns::kNone) return;
  const uint8_t transparent = static_cast<uint8_t>(f.transparent);
  bool afterTransparent = false;
  for (int y = 0; y < f.height; ++y) {
    const int sy = f.top + y;
    for (int x = 0; x < f.width; ++x) {
      uint8_t& p = f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
      const int sx = f.left + x;
      const bool may = way == TransparentRuns::kEverywhere || afterTransparent;
      if (p != transparent && may && sx >= 0 && sy >= 0 && sx < before.width && sy < before.height &&
          static_cast<size_t>(p) < f.colors.size()) {
        const uint32_t shown =
            before.pixels[static_cast<size_t>(sy) * static_cast<size_t>(before.width) + static_cast<size_t>(sx)];
        if (shown == f.colors[p]) {
          p = transparent;
          f.asRead = false;
        }
      }
      afterTransparent = p == transparent;
    }
  }
}

// A 640 x 400 frame is made transparent where it shows what is there, a 640 x 480 one not.
constexpr size_t kMostPixelsCodedTwice = size_t(1) << 18;

TransparentRuns SmallerWay(const GifRecordFrame& f, const ShownScreen& before) {
  if (f.pixels.size() > kMostPixelsCodedTwice) return TransparentRuns::kNone;
  GifRecordFrame after = f, everywhere = f;
  MakeTransparentRuns(after, before, TransparentRuns::kAfterTransparent);
  MakeTransparentRuns(everywhere, before, TransparentRuns::kEverywhere);
  if (after.pixels == everywhere.pixels) return TransparentRuns::kAfterTransparent;
  return LocalBytes(everywhere) < LocalBytes(after) ? TransparentRuns::kEverywhere : TransparentRuns::kAfterTransparent;
}
