#include "host/finish/ShownScreen.h"

#include <algorithm>
#include <cstddef>

#include "host/finish/FirstFrameOfRun.h"

ShownScreen EmptyScreen(int width, int height) {
  ShownScreen screen;
  screen.width = width;
  screen.height = height;
  screen.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kNothingShown);
  return screen;
}

void Show(const GifRecordFrame& f, ShownScreen& screen, const RowsSideBySide& forRows) {
  // The part of the frame on the screen.
  const int x0 = std::max(f.left, 0), y0 = std::max(f.top, 0);
  const int x1 = std::min(f.left + f.width, screen.width), y1 = std::min(f.top + f.height, screen.height);
  const int disposal = DisposalOf(f);
  screen.lastDisposal = disposal;
  // Restored to what was there, the screen is as it was; cleared, it shows
  // nothing there; else the frame's opaque pixels are painted.
  if (disposal == 3 || x1 <= x0 || y1 <= y0) return;
  const auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      for (int x = x0; x < x1; ++x) {
        uint32_t& shown =
            screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
        if (disposal == 2) {
          shown = kNothingShown;
          continue;
        }
        const int p =
            f.pixels[static_cast<size_t>(y - f.top) * static_cast<size_t>(f.width) + static_cast<size_t>(x - f.left)];
        if (p != f.transparent && static_cast<size_t>(p) < f.colors.size()) shown = f.colors[static_cast<size_t>(p)];
      }
  };
  constexpr int kBand = 64;  // rows a worker paints at a time
  const int bands = (y1 - y0 + kBand - 1) / kBand;
  if (!forRows || bands < 2) {
    rows(y0, y1);
    return;
  }
  forRows(static_cast<size_t>(bands), [&](size_t b) {
    const int from = y0 + static_cast<int>(b) * kBand;
    rows(from, std::min(y1, from + kBand));
  });
}
