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

void Show(const GifRecordFrame& f, ShownScreen& screen) {
  // The part of the frame on the screen.
  const int x0 = std::max(f.left, 0), y0 = std::max(f.top, 0);
  const int x1 = std::min(f.left + f.width, screen.width), y1 = std::min(f.top + f.height, screen.height);
  const int disposal = DisposalOf(f);
  std::vector<uint32_t> under;  // what the frame covers, for disposal to previous
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t& shown =
          screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)];
      if (disposal == 3) under.push_back(shown);
      const int p =
          f.pixels[static_cast<size_t>(y - f.top) * static_cast<size_t>(f.width) + static_cast<size_t>(x - f.left)];
      if (p != f.transparent && static_cast<size_t>(p) < f.colors.size()) shown = f.colors[static_cast<size_t>(p)];
    }
  if (disposal == 2 || disposal == 3) {
    size_t k = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)] =
            disposal == 2 ? kNothingShown : under[k++];
  }
  screen.lastDisposal = disposal;
}
