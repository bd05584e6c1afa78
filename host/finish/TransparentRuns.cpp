#include "host/finish/TransparentRuns.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/finish/TableChoice.h"

namespace {

// Runs of one index: a pixel that shows what is there may be transparent,
// and a transparent one over a colour the frame uses may be that colour;
// each takes the index of the pixel before it where it may.
void MakeRuns(GifRecordFrame& f, const ShownScreen& before) {
  const uint8_t transparent = static_cast<uint8_t>(f.transparent);
  std::vector<bool> used(256, false);
  for (uint8_t p : f.pixels) used[p] = true;
  int previous = -1;
  for (int y = 0; y < f.height; ++y) {
    const int sy = f.top + y;
    for (int x = 0; x < f.width; ++x) {
      uint8_t& p = f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
      const int sx = f.left + x;
      if (previous >= 0 && p != previous && sx >= 0 && sy >= 0 && sx < before.width && sy < before.height) {
        const uint32_t shown =
            before.pixels[static_cast<size_t>(sy) * static_cast<size_t>(before.width) + static_cast<size_t>(sx)];
        const bool opaqueShown = p != transparent && static_cast<size_t>(p) < f.colors.size() && shown == f.colors[p];
        const bool mayBe = previous == transparent ? opaqueShown
                                                   : p == transparent && shown != kNothingShown &&
                                                         static_cast<size_t>(previous) < f.colors.size() &&
                                                         used[static_cast<size_t>(previous)] &&
                                                         f.colors[static_cast<size_t>(previous)] == shown;
        if (mayBe) {
          p = static_cast<uint8_t>(previous);
          f.asRead = false;
        }
      }
      previous = p;
    }
  }
}

}  // namespace

void MakeTransparentRuns(GifRecordFrame& f, const ShownScreen& before, TransparentRuns way) {
  if (f.transparent < 0 || way == TransparentRuns::kNone) return;
  if (way == TransparentRuns::kRuns) {
    MakeRuns(f, before);
    return;
  }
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

TransparentRuns SmallerWay(const GifRecordFrame& f, const ShownScreen& before) {
  if (PixelCount(f) > kMostPixelsCodedTwice) return TransparentRuns::kNone;
  GifRecordFrame after = f, everywhere = f;
  MakeTransparentRuns(after, before, TransparentRuns::kAfterTransparent);
  MakeTransparentRuns(everywhere, before, TransparentRuns::kEverywhere);
  GifRecordFrame runs = f;
  MakeTransparentRuns(runs, before, TransparentRuns::kRuns);
  TransparentRuns best = TransparentRuns::kAfterTransparent;
  size_t fewest = LocalBytes(after);
  if (everywhere.pixels != after.pixels) {
    const size_t bytes = LocalBytes(everywhere);
    if (bytes < fewest) best = TransparentRuns::kEverywhere, fewest = bytes;
  }
  if (runs.pixels != after.pixels && LocalBytes(runs) < fewest) best = TransparentRuns::kRuns;
  return best;
}

namespace {

// Frames worked on side by side at a time: the screens under them are held,
// eight at least, more while they fit in a megabyte, so that they do not make
// the finisher's peak.
constexpr size_t kFramesAtOnce = 16;
constexpr size_t kFramesAtLeast = 8;
constexpr size_t kUnderBytesAtOnce = size_t{1} << 20;

// The part of the screen under the frame, as a screen of the frame's size.
ShownScreen Under(const ShownScreen& screen, const GifRecordFrame& f) {
  ShownScreen under = EmptyScreen(f.width, f.height);
  const int x0 = std::max(f.left, 0), x1 = std::min(f.left + f.width, screen.width);
  if (x1 <= x0) return under;
  for (int y = 0; y < f.height; ++y) {
    const int sy = f.top + y;
    if (sy < 0 || sy >= screen.height) continue;
    const uint32_t* row = screen.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(screen.width);
    std::copy(row + x0, row + x1,
              under.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(f.width) +
                                                                  static_cast<size_t>(x0 - f.left)));
  }
  return under;
}

}  // namespace

void MakeTransparentRunsOf(std::vector<GifRecordFrame>& frames, ShownScreen& screen,
                           std::vector<TransparentRuns>& ways, size_t first, bool screenAfter,
                           const std::function<void(size_t, const std::function<void(size_t)>&)>& forEach) {
  const bool choose = ways.size() < first + frames.size();
  if (choose) ways.resize(first + frames.size(), TransparentRuns::kNone);
  // A photograph's frame is left as it is; so is one without transparency.
  std::vector<bool> works(frames.size(), false);
  // The frames painted on the screen, from the first: without a later run,
  // those before the last that works (a photograph's are not painted).
  size_t painted = screenAfter ? frames.size() : 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const GifRecordFrame& f = frames[i];
    works[i] = f.transparent >= 0 && PixelCount(f) <= kMostPixelsCodedTwice &&
               (choose || ways[first + i] != TransparentRuns::kNone);
    if (works[i] && !screenAfter) painted = i;
  }
  for (size_t batch = 0, count = 0; batch < frames.size(); batch += count) {
    size_t held = 0;
    for (count = 0; batch + count < frames.size() && count < kFramesAtOnce; ++count) {
      const size_t bytes = works[batch + count] ? PixelCount(frames[batch + count]) * sizeof(uint32_t) : 0;
      if (count >= kFramesAtLeast && held + bytes > kUnderBytesAtOnce) break;
      held += bytes;
    }
    std::vector<ShownScreen> under(count);
    for (size_t i = 0; i < count; ++i) {
      const GifRecordFrame& f = frames[batch + i];
      if (works[batch + i]) under[i] = Under(screen, f);
      if (batch + i < painted) Show(f, screen, forEach);  // the frame shows the same whatever its way
    }
    const auto work = [&](size_t i) {
      if (!works[batch + i]) return;
      GifRecordFrame& f = frames[batch + i];
      const int left = f.left, top = f.top;
      f.left = f.top = 0;  // placed on the screen under it
      TransparentRuns& way = ways[first + batch + i];
      if (choose) way = SmallerWay(f, under[i]);
      MakeTransparentRuns(f, under[i], way);
      f.left = left, f.top = top;
    };
    if (forEach)
      forEach(count, work);
    else
      for (size_t i = 0; i < count; ++i) work(i);
  }
}
