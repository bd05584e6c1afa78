/*
 * Compares a frame pixel by pixel with the screen it will be painted over and cuts it down to the
 * bounding box of the differences. One pass gathers the box, a flag for each matching pixel and
 * the indices in use; two candidates are then cut, one opaque and one with the matching pixels
 * transparent. LocalBytes picks between them. A false return comes before either cut, so the frame
 * keeps its place and size.
 */
#include "host/finish/TrimToChange.h"

#include <algorithm>
#include <cstddef>

#include "host/finish/FirstFrameOfRun.h"
#include "host/finish/ReadGifRecords.h"
#include "host/finish/TableChoice.h"

namespace {

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty while right < left
};

// The part of `f` in `box` (frame coordinates), its pixels given by `pixelAt`.
template <typename PixelAt>
GifRecordFrame Cut(const GifRecordFrame& f, const Box& box, PixelAt pixelAt) {
  GifRecordFrame cut = f;
  cut.left = f.left + box.left;
  cut.top = f.top + box.top;
  cut.width = box.right - box.left + 1;
  cut.height = box.bottom - box.top + 1;
  cut.pixels.clear();
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) cut.pixels.push_back(pixelAt(x, y));
  return cut;
}

}  // namespace

bool TrimToChange(GifRecordFrame& f, const ShownScreen& shown) {
  if (shown.lastDisposal > 1 || DisposalOf(f) > 1) return false;
  if (f.left < 0 || f.top < 0 || f.left + f.width > shown.width || f.top + f.height > shown.height) return false;
  DecodePixels(f);
  const auto at = [&](int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x);
  };
  std::vector<bool> same(f.pixels.size(), false);  // shows what is already there
  std::vector<bool> used(256, false);              // indices of opaque pixels
  Box box;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint32_t before = shown.pixels[static_cast<size_t>(f.top + y) * static_cast<size_t>(shown.width) +
                                           static_cast<size_t>(f.left + x)];
      const int p = f.pixels[at(x, y)];
      if (p == f.transparent) {
        if (before != kNothingShown) return false;
        same[at(x, y)] = true;
        continue;
      }
      used[static_cast<size_t>(p)] = true;
      if (f.colors[static_cast<size_t>(p)] == before) {
        same[at(x, y)] = true;
        continue;
      }
      // The first change has to start the box: min against the initial left of 0 would pin it to
      // the edge, so a lone change at (5, 3) gives {5, 3, 5, 3}.
      if (box.right < box.left) box = {x, y, x, y};
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  // Nothing changes: one pixel of what is shown keeps the frame and its delay.
  if (box.right < box.left) box = {0, 0, 0, 0};
  GifRecordFrame opaque = Cut(f, box, [&](int x, int y) { return f.pixels[at(x, y)]; });
  int clear = f.transparent;
  // Without a transparent index, the lowest one no opaque pixel of the whole frame uses is taken:
  // 3 when 0, 1 and 2 are used. With all 256 in use it stays -1 and only the opaque cut is left.
  for (size_t i = 0; clear == -1 && i < used.size(); ++i)
    if (!used[i]) clear = static_cast<int>(i);
  if (clear != -1) {
    GifRecordFrame holed =
        Cut(f, box, [&](int x, int y) { return static_cast<uint8_t>(same[at(x, y)] ? clear : f.pixels[at(x, y)]); });
    if (!holed.hasControl) {
      holed.hasControl = true;
      holed.controlFlags = 0;
      holed.delay = 0;
    }
    holed.transparent = clear;
    // Bit 0 of the flags tells a viewer that the transparent index counts.
    holed.controlFlags |= 1;
    // A tie keeps the opaque cut.
    if (LocalBytes(holed) < LocalBytes(opaque)) {
      f = std::move(holed);
      return true;
    }
  }
  f = std::move(opaque);
  return true;
}
