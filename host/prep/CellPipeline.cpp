#include "host/prep/CellPipeline.h"

#include "host/prep/ShowThrough.h"
#include "host/prep/Workers.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// Pixel (x, y) from the top row: blue, green, red.
uint8_t* At(HostPicture& picture, int32_t x, int32_t y) {
  return picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
}
const uint8_t* At(const HostPicture& picture, int32_t x, int32_t y) {
  return picture.pixels.data() + (size_t(picture.height - 1 - y) * size_t(picture.width) + size_t(x)) * 3;
}

// Where KeepWhatIsShown reads a cell's colours from before they were
// reduced: a picture (BgrBottomUp) or the screen under the cell
// (RgbTopDown), row by row from the cell's top.
struct SourceRows {
  const uint8_t* top = nullptr;  // the first pixel of the cell's top row
  ptrdiff_t step = 0;            // bytes from a row to the one below it
  ColorOrder order = ColorOrder::kBgr;
};

SourceRows RowsOf(const HostPicture& picture) {
  return SourceRows{At(picture, 0, 0), -ptrdiff_t(picture.width) * 3, ColorOrder::kBgr};
}

SourceRows RowsOf(const ViewerScreen& screen, const ScreenRect& rect) {
  const size_t first = size_t(rect.y) * size_t(screen.width) + size_t(rect.x);
  return SourceRows{screen.rgb.data() + 3 * first, ptrdiff_t(screen.width) * 3, ColorOrder::kRgb};
}

int Square(int d) { return d * d; }

// Whether blue-green-red pixel `p` has the red-green-blue colour `hole`.
bool IsHoleColor(const uint8_t* p, const uint8_t hole[3]) { return p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2]; }

// A frame cut by the cutting thread, for a worker to make its cell of.
struct CutFrame {
  OptimizedCell cell;     // its rectangle (for frame 1, and a frame that changes nothing, its picture too)
  HostPicture frame;      // the source frame
  PlacedPicture placed;   // where it is on the screen (no picture: the frame moves with the cut)
  PixelBits changed;      // which pixels of the rectangle it changes
  bool copySource = true;  // a reduced cell keeps its colours from before (else the screen has them)
};

// The one-pixel cell of a frame that changes nothing: a hole at (0, 0).
HostPicture OneHole(const uint8_t transparentColor[3]) {
  HostPicture hole;
  hole.width = hole.height = 1;
  std::copy_n(transparentColor, 3, hole.transparentColor);
  hole.pixels = {transparentColor[2], transparentColor[1], transparentColor[0]};
  hole.hasHoles = true;
  return hole;
}

// When the cutting waits for each cell to be kept before it cuts the next
// (one cell is reduced at a time), nothing is drawn on the screen between a
// cell's cut and its keeping: the frame drawn there has the cell's colours
// from before their reduction, and they need no copy.
bool ScreenWaitsForKeeping(const CellPipeline& cells) { return cells.reducing == 1; }

// The cell of a frame (after frame 1): its changed rectangle, the pixels in
// it that change nothing made holes. A cell whose colours do not fit is
// reduced with those pixels as they are: they help its palette and its
// dithering, and where the new colour is nearer the source than what the
// viewer shows, it is drawn. The frame becomes the cell, in place.
OptimizedCell Reduce(CutFrame cut, const FramePrep* prep, uint64_t order) {
  OptimizedCell cell = std::move(cut.cell);
  const bool ofFrame = cut.frame.width > 0;
  const int limit = ExactColorLimit(prep->colorLimit, true);
  if (ofFrame) {
    cell.picture = ChangedCell(std::move(cut.frame), cut.placed, cut.changed, cell.rect, true);
    cell.holes = cell.picture.hasHoles;
    cell.reduced = prep->quality.enabled && (prep->everyCellOnPalette || !FitsColorLimit(cell.picture, limit, cut.changed));
    if (!cell.reduced) MakeUnchangedHoles(cell.picture, cut.changed);
  } else {
    cell.reduced = prep->quality.enabled &&
                   (prep->everyCellOnPalette ||
                    !FitsColorLimit(cell.picture, limit, cell.holes, cell.picture.transparentColor));
  }
  cut.changed = PixelBits{};
  // An exact cell is its own source; frame 1 is compared with nothing.
  if (cell.reduced && ofFrame && cut.copySource) cell.source = cell.picture;
  cell.ok = !cell.reduced ||
            ReduceQualityColors(cell.picture, limit, prep->quality.dither, cell.holes, cell.picture.transparentColor,
                                prep->quality.sharedPalette ? &prep->sharedPalette : nullptr, prep->quality.ownRemap,
                                cell.error, order);
  return cell;
}

// The next source frame, from the look ahead when it was taken early.
PreparedFrame TakeFrame(CellPipeline& cells) {
  if (!cells.hasAhead) return TakePreparedFrame(*cells.frames);
  cells.hasAhead = false;
  return std::move(cells.ahead);
}

// What the frame after the one just drawn on the screen clears: where it is
// transparent and the screen shows something, within `within` (the part
// the frame just drawn covers, which alone can dispose it).
ScreenRect ClearedByNext(CellPipeline& cells, const ScreenRect& within) {
  if (!cells.onNothing || cells.made >= cells.total) return ScreenRect{};
  cells.ahead = TakePreparedFrame(*cells.frames);
  cells.hasAhead = true;
  if (!cells.ahead.ok || !cells.ahead.holes) return ScreenRect{};
  PlacedPicture next{&cells.ahead.picture, 0, 0, true};
  if (!cells.place(cells.ahead.picture, next.x, next.y)) return ScreenRect{};
  return Intersection(HolesOverShown(cells.screen, next), within);
}

// The next source frame, cut: its changed rectangle found and the screen
// drawn on; the cell itself is left to a worker. Where the frame after it is
// transparent over what the screen shows, the cell grows to cover that and
// disposes to the background, and the screen is cleared there.
CutFrame CutNext(CellPipeline& cells) {
  CutFrame cut;
  cut.copySource = !ScreenWaitsForKeeping(cells);
  OptimizedCell& cell = cut.cell;
  PreparedFrame frame = TakeFrame(cells);
  if (!frame.ok) {
    cell.error = frame.error;
    return cut;
  }
  if (cells.made++ == 0) {
    cells.screen = StartViewerScreen(PlacedPicture{&frame.picture, 0, 0, frame.holes});
    cells.onNothing =
        cells.prep->framesAsShown || !HolesOfFirstFrame(frame.picture, frame.holes).mask.words.empty();
    cell.rect = ScreenRect{0, 0, frame.picture.width, frame.picture.height};
    cell.holes = frame.holes;
    cell.picture = std::move(frame.picture);
    cell.ok = true;
    cell.disposes = ClearedByNext(cells, cell.rect).width > 0;
    if (cell.disposes) ClearScreen(cells.screen);
    return cut;
  }
  PlacedPicture placed{&frame.picture, 0, 0, frame.holes};
  if (!cells.place(frame.picture, placed.x, placed.y)) {
    cell.error = "build places the frames by --x and --y, which must be numbers";
    return cut;
  }
  ScreenRect rect = ChangedRect(cells.screen, placed, cut.changed);
  DrawOnScreen(cells.screen, placed);
  const ScreenRect cleared = ClearedByNext(cells, FrameArea(cells.screen, placed));
  if (cleared.width > 0) {
    const ScreenRect grown = Union(rect, cleared);
    cut.changed = GrowChanged(cut.changed, rect, grown);
    rect = grown;
    cell.disposes = true;
    ClearRect(cells.screen, rect);
  }
  cell.rect = rect;
  cell.ok = true;
  if (cell.rect.width == 0) {
    // A frame that changes nothing, yet is not the image before it again:
    // one pixel that shows what is there already.
    cell.rect = ScreenRect{0, 0, 1, 1};
    cell.picture = OneHole(frame.picture.transparentColor);
    cell.holes = true;
    return cut;
  }
  // The screen under a disposing cell is cleared before its keeping reads it.
  if (cell.disposes) cut.copySource = true;
  cut.frame = std::move(frame.picture);
  cut.placed = PlacedPicture{nullptr, placed.x, placed.y, frame.holes};
  return cut;
}

constexpr int kShownMargin = 2 * 2 * 3;
constexpr size_t kWorkersOnOneCell = 4;
constexpr int32_t kShortestHoleRun = 3;

// The rows a worker of KeepWhatIsShown takes at a time.
constexpr int32_t kKeptRows = 32;

// Clears the flags of `keep` (0 or 1 a pixel) that are in runs shorter than
// kShortestHoleRun: a flag stays when some window of that many flags around
// it is all set. Plain passes over the row, which the compiler vectorises;
// `windows` is room for the windows found.
void KeepRunsOnly(std::vector<uint8_t>& keep, std::vector<uint8_t>& windows) {
  const size_t n = keep.size(), run = size_t(kShortestHoleRun);
  if (n < run) {
    std::fill(keep.begin(), keep.end(), 0);
    return;
  }
  // windows[x]: the flags from x to x + run - 1 are all set.
  windows.assign(n, 0);
  const size_t starts = n - run + 1;
  std::copy_n(keep.begin(), starts, windows.begin());
  for (size_t d = 1; d < run; ++d)
    for (size_t x = 0; x < starts; ++x) windows[x] &= keep[x + d];
  std::copy(windows.begin(), windows.end(), keep.begin());
  for (size_t d = 1; d < run; ++d)
    for (size_t x = d; x < n; ++x) keep[x] |= windows[x - d];
}

// Makes holes of the reduced pixels that the viewer already shows as well,
// then cuts the cell to what it keeps (one hole where it keeps nothing). Rows
// are decided one by one, so bands of them are decided side by side.
void KeepWhatIsShown(const ViewerScreen& shown, OptimizedCell& cell, const SourceRows& source, uint64_t order) {
  // A reduced colour is itself off the source; what is shown may be up to
  // two levels a channel further off and still stay. Exact cells stay exact.
  const int margin = cell.reduced ? kShownMargin : 0;
  HostPicture& picture = cell.picture;
  struct Band {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    bool holes = false;
  };
  const size_t bands = size_t((picture.height + kKeptRows - 1) / kKeptRows);
  std::vector<Band> kept(bands);
  const size_t red = source.order == ColorOrder::kRgb ? 0 : 2, blue = 2 - red;
  RunOnWorkers(bands, [&](size_t b) {
    Band& band = kept[b];
    // Copies of what the pixel loops read, which their stores cannot change.
    const int slack = margin;
    const size_t redAt = red, blueAt = blue;
    // The cell's transparent colour is on its holes only, so a band that
    // makes a hole may take it for one from then on.
    HostPicture rows;
    rows.hasHoles = picture.hasHoles;
    std::copy_n(picture.transparentColor, 3, rows.transparentColor);
    std::vector<uint8_t> keep(size_t(picture.width));  // 1: left as shown (a hole)
    std::vector<uint8_t> windows;                      // KeepRunsOnly's
    const int32_t end = std::min<int32_t>(picture.height, int32_t(b + 1) * kKeptRows);
    for (int32_t y = int32_t(b) * kKeptRows; y < end; ++y) {
      uint8_t* row = At(picture, 0, y);
      const uint8_t* sourceRow = source.top + source.step * ptrdiff_t(y);
      const size_t shownRow = size_t(cell.rect.y + y) * size_t(shown.width) + size_t(cell.rect.x);
      const uint8_t* shownRgb = shown.rgb.data() + 3 * shownRow;
      const uint8_t* hole = rows.transparentColor;  // red, green, blue
      const bool holesBefore = rows.hasHoles;
      const size_t w = size_t(picture.width);
      // Kept where the colour shown is about as near the source as the new
      // one; never a hole, nor a pixel the viewer has not drawn. The source
      // is read only where it decides: under a hole it may be nothing.
      const auto nearEnough = [&](size_t x) {
        const uint8_t* p = row + 3 * x;
        const uint8_t* s = shownRgb + 3 * x;
        const uint8_t* from = sourceRow + 3 * x;
        const int r = from[redAt], g = from[1], b = from[blueAt];
        const int shownError = Square(r - s[0]) + Square(g - s[1]) + Square(b - s[2]);
        const int reducedError = Square(r - p[2]) + Square(g - p[1]) + Square(b - p[0]);
        return shownError <= reducedError + slack;
      };
      const bool allDrawn = AllSet(shown.drawn, shownRow, w);
      if (!holesBefore && allDrawn) {
        for (size_t x = 0; x < w; ++x) keep[x] = nearEnough(x);
      } else {
        for (size_t x = 0; x < w; ++x)
          keep[x] = !(holesBefore && IsHoleColor(row + 3 * x, hole)) && (allDrawn || Drawn(shown, shownRow + x)) &&
                    nearEnough(x);
      }
      // Holes scattered one by one among drawn pixels cost the LZW coder more
      // than they save: only runs of them stay holes.
      if (slack > 0) KeepRunsOnly(keep, windows);
      const size_t firstKept = size_t(std::find(keep.begin(), keep.end(), 1) - keep.begin());
      const uint8_t holeColor[3] = {hole[0], hole[1], hole[2]};  // a copy the pixel stores cannot change
      for (size_t x = firstKept; x < w; ++x)
        if (keep[x]) row[3 * x] = holeColor[2], row[3 * x + 1] = holeColor[1], row[3 * x + 2] = holeColor[0];
      // A pixel of the hole colour is a hole once the row has one (from its
      // first kept pixel on, or from its start); the others stay.
      const bool holes = holesBefore || firstKept < w;
      const auto stays = [&](size_t x) {
        return !((x < firstKept ? holesBefore : true) && IsHoleColor(row + 3 * x, hole));
      };
      int32_t first = -1, last = -1;  // the row's first and last pixels kept
      for (size_t x = 0; x < w && first < 0; ++x)
        if (stays(x)) first = int32_t(x);
      for (size_t x = w; x > 0 && last < 0; --x)
        if (stays(x - 1)) last = int32_t(x - 1);
      rows.hasHoles = holes;
      band.holes = band.holes || holes;
      if (first < 0) continue;
      band.x0 = std::min(band.x0, first), band.x1 = std::max(band.x1, last);
      band.y0 = std::min(band.y0, y), band.y1 = std::max(band.y1, y);
    }
  }, order, kWorkersOnOneCell);
  cell.source = HostPicture{};
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (const Band& band : kept) {
    picture.hasHoles = picture.hasHoles || band.holes;
    x0 = std::min(x0, band.x0), x1 = std::max(x1, band.x1), y0 = std::min(y0, band.y0), y1 = std::max(y1, band.y1);
  }
  if (x1 < 0) x0 = x1 = y0 = y1 = 0;
  // A disposing cell clears its whole rectangle: it keeps it.
  if (cell.disposes) return;
  const ScreenRect part{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  CutPicture(picture, part);
  cell.rect = ScreenRect{cell.rect.x + x0, cell.rect.y + y0, part.width, part.height};
}

// The screen's pixels in `rect`, as a screen of their own.
ViewerScreen Excerpt(const ViewerScreen& screen, const ScreenRect& rect) {
  ViewerScreen part;
  part.width = rect.width;
  part.height = rect.height;
  part.rgb.resize(size_t(rect.width) * size_t(rect.height) * 3);
  part.drawn = ClearBits(size_t(rect.width) * size_t(rect.height));
  for (int32_t y = 0; y < rect.height; ++y) {
    const size_t from = size_t(rect.y + y) * size_t(screen.width) + size_t(rect.x);
    const size_t to = size_t(y) * size_t(rect.width);
    std::copy_n(screen.rgb.data() + 3 * from, 3 * size_t(rect.width), part.rgb.data() + 3 * to);
    CopyBits(screen.drawn, from, part.drawn, to, size_t(rect.width));
  }
  return part;
}

// Its colours reduced on a worker, the cell the `index`th to be needed.
void StartReducing(CutFrame cut, const FramePrep* prep, size_t index,
                   const std::shared_ptr<OrderedQueue<OptimizedCell>>& reduced) {
  auto cell = std::make_shared<CutFrame>(std::move(cut));
  RunLater(index, [reduced, cell, prep, index] {
    try {
      reduced->Put(index, Reduce(std::move(*cell), prep, index));
    } catch (const std::exception& e) {
      OptimizedCell failed;
      failed.error = std::string("build could not reduce a cell's colours: ") + e.what();
      reduced->Put(index, std::move(failed));
    }
  });
}

// Of its reduced pixels, those that the viewer shows well enough become holes.
void Keep(CellPipeline& cells, OptimizedCell& cell, size_t order) {
  const bool first = order == 0;
  if (!cell.ok) return;
  if (first) {
    cells.shown = StartViewerScreen(PlacedPicture{&cell.picture, 0, 0, cell.holes});
    cells.firstTable = FrameOneTableOf(cell.picture, cell.holes, cells.prep->colorLimit, cells.shareSameTable);
    if (cell.disposes) ClearScreen(cells.shown);
  } else {
    // An exact cell is its own source (each row is read before it is written).
    const SourceRows source = !cell.reduced                                  ? RowsOf(cell.picture)
                              : ScreenWaitsForKeeping(cells) && !cell.disposes ? RowsOf(cells.screen, cell.rect)
                                                                              : RowsOf(cell.source);
    KeepWhatIsShown(cells.shown, cell, source, order);
    cell.holes = cell.picture.hasHoles;
    DrawOnScreen(cells.shown, PlacedPicture{&cell.picture, cell.rect.x, cell.rect.y, cell.holes});
    if (cell.disposes) ClearRect(cells.shown, cell.rect);
  }
  cell.source = HostPicture{};
}

// The cutting thread: cuts the cells in order, up to `depth` ahead of the
// one taken last and `reducing` ahead of the one kept last, and hands them
// to the workers. A failed cell ends the cutting.
void CutCells(CellPipeline& cells) {
  for (size_t cut = 0; cut < cells.total; ++cut) {
    size_t index = 0;
    if (!cells.ready->WaitForRoom(cut) || !cells.reduced->Claim(index)) return;
    CutFrame next = CutNext(cells);
    if (!next.cell.ok) {
      cells.reduced->Put(index, std::move(next.cell));
      return;
    }
    StartReducing(std::move(next), cells.prep, index, cells.reduced);
  }
}

// Which holes of a kept cell to fill is decided on a worker, from what the
// screen shows under the cell; the cell is ready once it is done.
void StartFilling(CellPipeline& cells, OptimizedCell cell, size_t kept) {
  auto filled = std::make_shared<OptimizedCell>(std::move(cell));
  auto shown = std::make_shared<ViewerScreen>(Excerpt(cells.shown, filled->rect));
  RunLater(kept, [ready = cells.ready, filled, shown, first = cells.firstTable, limit = cells.prep->colorLimit, kept] {
    const ScreenRect whole{0, 0, filled->rect.width, filled->rect.height};
    try {
      FillHoles(*shown, filled->picture, whole, first, limit, kept);
    } catch (const std::exception&) {
      // Left as it is: the holes show the same picture.
    }
    filled->holes = filled->picture.hasHoles;
    ready->Put(kept, std::move(*filled));
  });
}

// The keeping thread: as the cells come back from the workers, in order,
// makes holes of what the viewer shows already. A failed cell is handed on
// as it is and ends the keeping.
void KeepCells(CellPipeline& cells) {
  for (size_t kept = 0; kept < cells.total; ++kept) {
    OptimizedCell* reduced = cells.reduced->Front();
    if (!reduced) return;
    OptimizedCell cell = std::move(*reduced);
    Keep(cells, cell, kept);
    const bool failed = !cell.ok;
    // Where the screen has holes under the cell, the cell drew nothing, and
    // filled or not it shows the same. Not in a cell of reduced colours:
    // among its dithered pixels no way of filling paid for its time
    // (mandelbrot and video cells: at most 0.6 % of their bytes, at a sixth
    // more time).
    const bool fill =
        cell.ok && kept > 0 && !cell.reduced && cell.picture.hasHoles && FillMayPay(cell.picture);
    if (fill)
      StartFilling(cells, std::move(cell), kept);
    else
      cells.ready->Put(kept, std::move(cell));
    // Only now may the cutting draw the next frame on the screen (see ScreenWaitsForKeeping).
    cells.reduced->Pop();
    if (failed) {
      cells.ready->Stop();  // the cells before it, and it, can still be taken
      return;
    }
  }
}

}  // namespace

CellPipeline::~CellPipeline() {
  if (reduced) reduced->Stop();
  if (ready) ready->Stop();
  if (cutter.joinable()) cutter.join();
  if (keeper.joinable()) keeper.join();
  // The workers may still be reducing cells that will not be taken.
  if (reduced) reduced->WaitForClaimed();
}

void StartCellPipeline(CellPipeline& cells, FramePipeline& frames, const FramePrep& prep, PlaceFrame place,
                       size_t total, size_t depth) {
  cells.frames = &frames;
  cells.prep = &prep;
  cells.place = std::move(place);
  cells.total = total;
  cells.depth = depth < 1 ? 1 : depth;
  // As with whole frames (FramePrep.cpp): a third of the workers stay free
  // for the stripes of the cell needed next.
  cells.reducing = std::max<size_t>(1, std::min(cells.depth, WorkerThreads() * 2 / 3));
  cells.reduced = std::make_shared<OrderedQueue<OptimizedCell>>(total, cells.reducing);
  cells.ready = std::make_shared<OrderedQueue<OptimizedCell>>(total, cells.depth);
  cells.made = 0;
  try {
    cells.cutter = std::thread(CutCells, std::ref(cells));
    cells.keeper = std::thread(KeepCells, std::ref(cells));
  } catch (const std::system_error&) {
    cells.reduced->Stop();
    cells.ready->Stop();
    if (cells.cutter.joinable()) cells.cutter.join();
    OptimizedCell none;
    none.error = "build could not start its threads";
    cells.ready = std::make_shared<OrderedQueue<OptimizedCell>>(1, 1);
    cells.ready->Put(0, std::move(none));
    cells.total = 1;
  }
}

OptimizedCell TakeCell(CellPipeline& cells) {
  OptimizedCell cell;
  if (!cells.ready || !cells.ready->Take(cell)) {
    cell = OptimizedCell{};
    cell.error = "no more frames";
  }
  return cell;
}
