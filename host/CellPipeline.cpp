#include "host/CellPipeline.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <vector>

namespace {

// Pixel (x, y) from the top row: blue, green, red.
uint8_t* At(HostPicture& picture, int32_t x, int32_t y) {
  return picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
}

// Squared distance of a blue-green-red pixel from a red-green-blue one.
int Error(const uint8_t* bgr, const uint8_t* rgb) {
  const int b = bgr[0] - rgb[2], g = bgr[1] - rgb[1], r = bgr[2] - rgb[0];
  return r * r + g * g + b * b;
}

bool IsHoleOf(const HostPicture& cell, const uint8_t* bgr) {
  const uint8_t* c = cell.transparentColor;
  return cell.hasHoles && bgr[2] == c[0] && bgr[1] == c[1] && bgr[0] == c[2];
}

// A cell whose colours do not fit is reduced with the pixels in it that did
// not change as they are: they help its palette and its dithering, and where
// the new colour is nearer the source than what the viewer shows, it is drawn.
OptimizedCell Reduce(OptimizedCell cell, const FramePrep* prep) {
  const int limit = ExactColorLimit(prep->colorLimit, true);
  cell.reduced = prep->quality.enabled &&
                 !FitsColorLimit(cell.picture, limit, cell.holes, cell.picture.transparentColor);
  if (cell.reduced && cell.context.width > 0) cell.picture = std::move(cell.context);
  cell.context = HostPicture{};
  cell.source = cell.picture;
  cell.ok = !cell.reduced ||
            ReduceQualityColors(cell.picture, limit, prep->quality.dither, cell.holes, cell.picture.transparentColor,
                                prep->quality.sharedPalette ? &prep->sharedPalette : nullptr, cell.error);
  return cell;
}

// The cell of the next source frame, before its colours are reduced, and its
// context: the same rectangle with the unchanged pixels put back.
OptimizedCell CutNext(CellPipeline& cells) {
  OptimizedCell cell;
  PreparedFrame frame = TakePreparedFrame(*cells.frames);
  if (!frame.ok) {
    cell.error = frame.error;
    return cell;
  }
  if (cells.made++ == 0) {
    cells.screen = StartViewerScreen(PlacedPicture{&frame.picture, 0, 0, frame.holes});
    cell.rect = ScreenRect{0, 0, frame.picture.width, frame.picture.height};
    cell.holes = frame.holes;
    cell.picture = std::move(frame.picture);
    cell.ok = true;
    return cell;
  }
  PlacedPicture placed{&frame.picture, 0, 0, frame.holes};
  if (!cells.place(frame.picture, placed.x, placed.y)) {
    cell.error = "--optimize needs --x and --y as numbers";
    return cell;
  }
  cell.rect = ChangedRect(cells.screen, placed);
  // A frame that changes nothing, yet is not the image before it again:
  // one pixel that shows what is there already.
  if (cell.rect.width == 0) cell.rect = ScreenRect{0, 0, 1, 1};
  cell.picture = ChangedCell(cells.screen, placed, cell.rect);
  cell.holes = cell.picture.hasHoles;
  cell.context = cell.picture;
  for (int32_t y = 0; y < cell.rect.height; ++y)
    for (int32_t x = 0; x < cell.rect.width; ++x) {
      uint8_t* p = At(cell.context, x, y);
      if (!IsHoleOf(cell.context, p)) continue;
      const uint8_t* q = At(frame.picture, cell.rect.x + x - placed.x, cell.rect.y + y - placed.y);
      if (!(frame.holes && q[2] == frame.picture.transparentColor[0] && q[1] == frame.picture.transparentColor[1] &&
            q[0] == frame.picture.transparentColor[2]))
        std::copy_n(q, 3, p);
    }
  DrawOnScreen(cells.screen, placed);
  cell.ok = true;
  return cell;
}

constexpr int kShownMargin = 2 * 2 * 3;
constexpr int32_t kShortestHoleRun = 3;

// Makes holes of the reduced pixels that the viewer already shows as well,
// then cuts the cell to what it keeps (one hole where it keeps nothing).
void KeepWhatIsShown(const ViewerScreen& shown, OptimizedCell& cell) {
  // A reduced colour is itself off the source; what is shown may be up to
  // two levels a channel further off and still stay. Exact cells stay exact.
  const int margin = cell.reduced ? kShownMargin : 0;
  HostPicture& picture = cell.picture;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  std::vector<uint8_t> keep(size_t(picture.width));  // 1: left as shown (a hole)
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint8_t* p = At(picture, x, y);
      const size_t i = size_t(cell.rect.y + y) * size_t(shown.width) + size_t(cell.rect.x + x);
      const uint8_t* source = At(cell.source, x, y);
      const uint8_t reduced[3] = {p[2], p[1], p[0]};
      keep[size_t(x)] = !IsHoleOf(picture, p) && shown.drawn[i] &&
                        Error(source, shown.rgb.data() + 3 * i) <= Error(source, reduced) + margin;
    }
    // Holes scattered one by one among drawn pixels cost the LZW coder more
    // than they save: only runs of them stay holes.
    for (int32_t x = 0; x < picture.width;) {
      int32_t end = x;
      while (end < picture.width && keep[size_t(end)]) ++end;
      if (end - x < kShortestHoleRun && margin > 0) std::fill(keep.begin() + x, keep.begin() + end, 0);
      x = end == x ? x + 1 : end;
    }
    for (int32_t x = 0; x < picture.width; ++x) {
      uint8_t* p = At(picture, x, y);
      if (keep[size_t(x)]) {
        const uint8_t* c = picture.transparentColor;
        p[0] = c[2], p[1] = c[1], p[2] = c[0];
        picture.hasHoles = true;
      }
      if (IsHoleOf(picture, p)) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) x0 = x1 = y0 = y1 = 0;
  const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  if (w == picture.width && h == picture.height) return;
  HostPicture cut;
  cut.width = w;
  cut.height = h;
  cut.hasHoles = picture.hasHoles;
  std::copy_n(picture.transparentColor, 3, cut.transparentColor);
  cut.pixels.resize(size_t(w) * size_t(h) * 3);
  for (int32_t y = 0; y < h; ++y) std::copy_n(At(picture, x0, y0 + y), size_t(w) * 3, At(cut, 0, y));
  picture = std::move(cut);
  cell.rect = ScreenRect{cell.rect.x + x0, cell.rect.y + y0, w, h};
}

void StartNext(CellPipeline& cells) {
  OptimizedCell cut = CutNext(cells);
  if (!cut.ok) {
    std::promise<OptimizedCell> failed;
    failed.set_value(std::move(cut));
    cells.pending.push_back(failed.get_future());
    return;
  }
  try {
    cells.pending.push_back(std::async(std::launch::async, Reduce, std::move(cut), cells.prep));
  } catch (const std::system_error&) {
    // No thread to be had: reduce it here and now.
    std::promise<OptimizedCell> now;
    now.set_value(Reduce(std::move(cut), cells.prep));
    cells.pending.push_back(now.get_future());
  }
}

}  // namespace

void StartCellPipeline(CellPipeline& cells, FramePipeline& frames, const FramePrep& prep, PlaceFrame place,
                       size_t total, size_t depth) {
  cells.frames = &frames;
  cells.prep = &prep;
  cells.place = std::move(place);
  cells.total = total;
  cells.made = 0;
  cells.depth = depth < 1 ? 1 : depth;
  cells.pending.clear();
  cells.shown = ViewerScreen{};
  while (cells.made < cells.total && cells.pending.size() < cells.depth) StartNext(cells);
}

OptimizedCell TakeCell(CellPipeline& cells) {
  if (cells.pending.empty()) {
    OptimizedCell none;
    none.error = "no more frames";
    return none;
  }
  OptimizedCell cell = cells.pending.front().get();
  cells.pending.pop_front();
  if (cell.ok) {
    if (cells.shown.width == 0) {
      cells.shown = StartViewerScreen(PlacedPicture{&cell.picture, 0, 0, cell.holes});
    } else {
      KeepWhatIsShown(cells.shown, cell);
      cell.holes = cell.picture.hasHoles;
      DrawOnScreen(cells.shown, PlacedPicture{&cell.picture, cell.rect.x, cell.rect.y, cell.holes});
    }
    cell.source = HostPicture{};
  }
  if (cells.made < cells.total) StartNext(cells);
  return cell;
}
