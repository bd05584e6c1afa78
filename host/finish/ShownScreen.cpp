#include "host/finish/ShownScreen.h"

#include <algorithm>
#include <cstddef>

#include "host/finish/FirstFrameOfRun.h"
#include "host/finish/ReadGifRecords.h"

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
  // The colour each index paints; the transparent index and any past the
  // table paint nothing.
  constexpr uint32_t kPaintsNothing = 0xFFFFFFFFu;
  uint32_t paints[256];
  for (size_t i = 0; i < 256; ++i)
    paints[i] = static_cast<int>(i) == f.transparent || i >= f.colors.size() ? kPaintsNothing : f.colors[i];
  const size_t span = static_cast<size_t>(x1 - x0);
  std::vector<uint8_t> decoded;
  const std::vector<uint8_t>& pixels = disposal == 2 ? f.pixels : PixelsOf(f, decoded);
  const auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      uint32_t* shown = screen.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(screen.width) +
                        static_cast<size_t>(x0);
      if (disposal == 2) {
        std::fill(shown, shown + span, kNothingShown);
        continue;
      }
      const uint8_t* p = pixels.data() + static_cast<size_t>(y - f.top) * static_cast<size_t>(f.width) +
                         static_cast<size_t>(x0 - f.left);
      for (size_t x = 0; x < span; ++x) {
        const uint32_t c = paints[p[x]];
        if (c != kPaintsNothing) shown[x] = c;
      }
    }
  };
  // Rows a worker paints at a time: a small frame is painted here, sooner
  // than its bands could be handed out.
  constexpr size_t kBandPixels = size_t{1} << 17;
  const int bandRows = static_cast<int>(std::max<size_t>(1, kBandPixels / span));
  const int bands = (y1 - y0 + bandRows - 1) / bandRows;
  if (!forRows || bands < 2) {
    rows(y0, y1);
    return;
  }
  forRows(static_cast<size_t>(bands), [&](size_t b) {
    const int from = y0 + static_cast<int>(b) * bandRows;
    rows(from, std::min(y1, from + bandRows));
  });
}
