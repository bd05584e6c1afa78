#include "host/prep/CellPipeline.h"

#include "host/prep/Workers.h"

#include <algorithm>
#include <climits>
#include <deque>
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

// Squared distance of a blue-green-red pixel from a red-green-blue one.
int Error(const uint8_t* bgr, const uint8_t* rgb) {
  const int b = bgr[0] - rgb[2], g = bgr[1] - rgb[1], r = bgr[2] - rgb[0];
  return r * r + g * g + b * b;
}

bool IsHoleOf(const HostPicture& cell, const uint8_t* bgr) {
  const uint8_t* c = cell.transparentColor;
  return cell.hasHoles && bgr[2] == c[0] && bgr[1] == c[1] && bgr[0] == c[2];
}

// A frame cut by the cutting thread, for a worker to make its cell of: the
// screen as it was under the changed rectangle, and the frame itself.
struct CutFrame {
  OptimizedCell cell;     // its rectangle (or, for frame 1, its picture)
  HostPicture frame;      // the source frame
  PlacedPicture placed;   // where it goes, on the excerpt's points (its picture set where it is used)
  ViewerScreen excerpt;   // the screen's rectangle `cell.rect`, from (0, 0)
};

// The screen's pixels in `rect`, as a screen of their own.
ViewerScreen Excerpt(const ViewerScreen& screen, const ScreenRect& rect) {
  ViewerScreen part;
  part.width = rect.width;
  part.height = rect.height;
  part.rgb.resize(size_t(rect.width) * size_t(rect.height) * 3);
  part.drawn.resize(size_t(rect.width) * size_t(rect.height));
  for (int32_t y = 0; y < rect.height; ++y) {
    const size_t from = size_t(rect.y + y) * size_t(screen.width) + size_t(rect.x);
    const size_t to = size_t(y) * size_t(rect.width);
    std::copy_n(screen.rgb.data() + 3 * from, 3 * size_t(rect.width), part.rgb.data() + 3 * to);
    std::copy_n(screen.drawn.data() + from, size_t(rect.width), part.drawn.data() + to);
  }
  return part;
}

// The cell of a frame (after frame 1): its changed rectangle, the pixels in it
// that change nothing made holes, and its context: the same rectangle with the
// unchanged pixels put back.
void MakeCell(CutFrame& cut) {
  OptimizedCell& cell = cut.cell;
  const ScreenRect whole{0, 0, cell.rect.width, cell.rect.height};
  cut.placed.picture = &cut.frame;  // the cut has moved since it was made
  cell.picture = ChangedCell(cut.excerpt, cut.placed, whole);
  cut.excerpt = ViewerScreen{};
  cell.holes = cell.picture.hasHoles;
}

void MakeContext(const CutFrame& cut, OptimizedCell& cell) {
  const HostPicture& frame = cut.frame;
  cell.context = cell.picture;
  for (int32_t y = 0; y < cell.rect.height; ++y)
    for (int32_t x = 0; x < cell.rect.width; ++x) {
      uint8_t* p = At(cell.context, x, y);
      if (!IsHoleOf(cell.context, p)) continue;
      const uint8_t* q = At(frame, x - cut.placed.x, y - cut.placed.y);
      if (!(cut.placed.holes && q[2] == frame.transparentColor[0] && q[1] == frame.transparentColor[1] &&
            q[0] == frame.transparentColor[2]))
        std::copy_n(q, 3, p);
    }
}

// A cell whose colours do not fit is reduced with the pixels in it that did
// not change as they are: they help its palette and its dithering, and where
// the new colour is nearer the source than what the viewer shows, it is drawn.
OptimizedCell Reduce(CutFrame cut, const FramePrep* prep, uint64_t order) {
  if (cut.excerpt.width > 0) MakeCell(cut);
  OptimizedCell cell = std::move(cut.cell);
  const int limit = ExactColorLimit(prep->colorLimit, true);
  cell.reduced = prep->quality.enabled &&
                 !FitsColorLimit(cell.picture, limit, cell.holes, cell.picture.transparentColor);
  if (cell.reduced && cut.frame.width > 0) {
    MakeContext(cut, cell);
    cell.picture = std::move(cell.context);
  }
  cell.context = HostPicture{};
  cut.frame = HostPicture{};
  // An exact cell is its own source.
  if (cell.reduced) cell.source = cell.picture;
  cell.ok = !cell.reduced ||
            ReduceQualityColors(cell.picture, limit, prep->quality.dither, cell.holes, cell.picture.transparentColor,
                                prep->quality.sharedPalette ? &prep->sharedPalette : nullptr, cell.error, order);
  return cell;
}

// The next source frame, cut: its changed rectangle found and the screen
// drawn on; the cell itself is left to a worker.
CutFrame CutNext(CellPipeline& cells) {
  CutFrame cut;
  OptimizedCell& cell = cut.cell;
  PreparedFrame frame = TakePreparedFrame(*cells.frames);
  if (!frame.ok) {
    cell.error = frame.error;
    return cut;
  }
  if (cells.made++ == 0) {
    cells.screen = StartViewerScreen(PlacedPicture{&frame.picture, 0, 0, frame.holes});
    cell.rect = ScreenRect{0, 0, frame.picture.width, frame.picture.height};
    cell.holes = frame.holes;
    cell.picture = std::move(frame.picture);
    cell.ok = true;
    return cut;
  }
  PlacedPicture placed{&frame.picture, 0, 0, frame.holes};
  if (!cells.place(frame.picture, placed.x, placed.y)) {
    cell.error = "--optimize needs --x and --y as numbers";
    return cut;
  }
  cell.rect = ChangedRect(cells.screen, placed);
  // A frame that changes nothing, yet is not the image before it again:
  // one pixel that shows what is there already.
  if (cell.rect.width == 0) cell.rect = ScreenRect{0, 0, 1, 1};
  cut.excerpt = Excerpt(cells.screen, cell.rect);
  DrawOnScreen(cells.screen, placed);
  cut.frame = std::move(frame.picture);
  cut.placed = PlacedPicture{nullptr, placed.x - cell.rect.x, placed.y - cell.rect.y, frame.holes};
  cell.ok = true;
  return cut;
}

constexpr int kShownMargin = 2 * 2 * 3;
constexpr size_t kWorkersOnOneCell = 4;
constexpr int32_t kShortestHoleRun = 3;

// The rows a worker of KeepWhatIsShown takes at a time.
constexpr int32_t kKeptRows = 32;

// Makes holes of the reduced pixels that the viewer already shows as well,
// then cuts the cell to what it keeps (one hole where it keeps nothing). Rows
// are decided one by one, so bands of them are decided side by side.
void KeepWhatIsShown(const ViewerScreen& shown, OptimizedCell& cell, uint64_t order) {
  // A reduced colour is itself off the source; what is shown may be up to
  // two levels a channel further off and still stay. Exact cells stay exact.
  const int margin = cell.reduced ? kShownMargin : 0;
  HostPicture& picture = cell.picture;
  // An exact cell is its own source (each row is read before it is written).
  const HostPicture& sourcePicture = cell.reduced ? cell.source : cell.picture;
  struct Band {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    bool holes = false;
  };
  const size_t bands = size_t((picture.height + kKeptRows - 1) / kKeptRows);
  std::vector<Band> kept(bands);
  RunOnWorkers(bands, [&](size_t b) {
    Band& band = kept[b];
    // The cell's transparent colour is on its holes only, so a band that
    // makes a hole may take it for one from then on.
    HostPicture rows;
    rows.hasHoles = picture.hasHoles;
    std::copy_n(picture.transparentColor, 3, rows.transparentColor);
    std::vector<uint8_t> keep(size_t(picture.width));  // 1: left as shown (a hole)
    const int32_t end = std::min<int32_t>(picture.height, int32_t(b + 1) * kKeptRows);
    for (int32_t y = int32_t(b) * kKeptRows; y < end; ++y) {
      uint8_t* row = At(picture, 0, y);
      const uint8_t* sourceRow = At(sourcePicture, 0, y);
      const size_t shownRow = size_t(cell.rect.y + y) * size_t(shown.width) + size_t(cell.rect.x);
      const uint8_t* drawn = shown.drawn.data() + shownRow;
      const uint8_t* shownRgb = shown.rgb.data() + 3 * shownRow;
      const uint8_t* hole = rows.transparentColor;  // red, green, blue
      bool holes = rows.hasHoles;
      for (int32_t x = 0; x < picture.width; ++x) {
        const uint8_t* p = row + 3 * size_t(x);
        const uint8_t* source = sourceRow + 3 * size_t(x);
        const bool isHole = holes && p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2];
        const uint8_t reduced[3] = {p[2], p[1], p[0]};
        keep[size_t(x)] = !isHole && drawn[x] &&
                          Error(source, shownRgb + 3 * size_t(x)) <= Error(source, reduced) + margin;
      }
      // Holes scattered one by one among drawn pixels cost the LZW coder more
      // than they save: only runs of them stay holes.
      for (int32_t x = 0; x < picture.width;) {
        int32_t end = x;
        while (end < picture.width && keep[size_t(end)]) ++end;
        if (end - x < kShortestHoleRun && margin > 0) std::fill(keep.begin() + x, keep.begin() + end, 0);
        x = end == x ? x + 1 : end;
      }
      int32_t first = -1, last = -1;  // the row's first and last pixels kept
      for (int32_t x = 0; x < picture.width; ++x) {
        uint8_t* p = row + 3 * size_t(x);
        if (keep[size_t(x)]) {
          p[0] = hole[2], p[1] = hole[1], p[2] = hole[0];
          holes = true;
          continue;
        }
        if (holes && p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2]) continue;
        if (first < 0) first = x;
        last = x;
      }
      rows.hasHoles = holes;
      band.holes = band.holes || holes;
      if (first < 0) continue;
      band.x0 = std::min(band.x0, first), band.x1 = std::max(band.x1, last);
      band.y0 = std::min(band.y0, y), band.y1 = std::max(band.y1, y);
    }
  }, order, kWorkersOnOneCell);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (const Band& band : kept) {
    picture.hasHoles = picture.hasHoles || band.holes;
    x0 = std::min(x0, band.x0), x1 = std::max(x1, band.x1), y0 = std::min(y0, band.y0), y1 = std::max(y1, band.y1);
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

std::future<OptimizedCell> Ready(OptimizedCell cell) {
  std::promise<OptimizedCell> now;
  now.set_value(std::move(cell));
  return now.get_future();
}

// Its colours reduced on a worker, the cell the `index`th to be needed.
std::future<OptimizedCell> StartReducing(CutFrame cut, const FramePrep* prep, size_t index) {
  auto reduced = std::make_shared<std::promise<OptimizedCell>>();
  std::future<OptimizedCell> future = reduced->get_future();
  auto cell = std::make_shared<CutFrame>(std::move(cut));
  RunLater(index, [reduced, cell, prep, index] {
    try {
      reduced->set_value(Reduce(std::move(*cell), prep, index));
    } catch (const std::exception& e) {
      OptimizedCell failed;
      failed.error = std::string("--optimize could not reduce a cell: ") + e.what();
      reduced->set_value(std::move(failed));
    }
  });
  return future;
}

// Of its reduced pixels, those that the viewer shows well enough become holes.
void Keep(CellPipeline& cells, OptimizedCell& cell, size_t order) {
  const bool first = order == 0;
  if (!cell.ok) return;
  if (first) {
    cells.shown = StartViewerScreen(PlacedPicture{&cell.picture, 0, 0, cell.holes});
    cells.firstTable = FrameOneTableOf(cell.picture, cell.holes, cells.prep->colorLimit, cells.shareSameTable);
  } else {
    KeepWhatIsShown(cells.shown, cell, order);
    cell.holes = cell.picture.hasHoles;
    DrawOnScreen(cells.shown, PlacedPicture{&cell.picture, cell.rect.x, cell.rect.y, cell.holes});
  }
  cell.source = HostPicture{};
}

// The cutting thread: cuts the cells in order, up to `depth` ahead of the
// one taken last and `reducing` ahead of the one kept last, and hands them
// to the workers. A failed cell ends the cutting.
void CutCells(CellPipeline& cells) {
  for (size_t cut = 0; cut < cells.total; ++cut) {
    {
      std::unique_lock<std::mutex> hold(cells.lock);
      cells.moved.wait(hold, [&] {
        return cells.stopped || (cut < cells.taken + cells.depth && cut < cells.kept + cells.reducing);
      });
      if (cells.stopped) return;
    }
    CutFrame next = CutNext(cells);
    const bool failed = !next.cell.ok;
    std::future<OptimizedCell> reduced =
        failed ? Ready(std::move(next.cell)) : StartReducing(std::move(next), cells.prep, cut);
    {
      std::lock_guard<std::mutex> hold(cells.lock);
      cells.reduced.push_back(std::move(reduced));
    }
    cells.moved.notify_all();
    if (failed) return;
  }
}

// The keeping thread: as the cells come back from the workers, in order,
// makes holes of what the viewer shows already. A failed cell is handed on
// as it is and ends the keeping.
void KeepCells(CellPipeline& cells) {
  for (size_t kept = 0; kept < cells.total; ++kept) {
    std::future<OptimizedCell> reduced;
    {
      std::unique_lock<std::mutex> hold(cells.lock);
      cells.moved.wait(hold, [&] { return cells.stopped || !cells.reduced.empty(); });
      if (cells.reduced.empty()) return;
      reduced = std::move(cells.reduced.front());
      cells.reduced.pop_front();
    }
    OptimizedCell cell = reduced.get();
    Keep(cells, cell, kept);
    const bool failed = !cell.ok;
    // Which holes to fill is decided on a worker, from what the screen shows
    // under the cell: where it has holes the cell drew nothing, and filled
    // or not it shows the same. Not in a cell of reduced colours: among its
    // dithered pixels no way of filling paid for its time (mandelbrot and
    // video cells: at most 0.6 % of their bytes, at a sixth more time).
    const bool fill =
        cell.ok && kept > 0 && !cell.reduced && cell.picture.hasHoles && FillMayPay(cell.picture);
    ViewerScreen under = fill ? Excerpt(cells.shown, cell.rect) : ViewerScreen{};
    if (fill) {
      auto done = std::make_shared<std::promise<OptimizedCell>>(std::move(cells.done[kept]));
      auto filled = std::make_shared<OptimizedCell>(std::move(cell));
      auto shown = std::make_shared<ViewerScreen>(std::move(under));
      RunLater(kept, [done, filled, shown, first = cells.firstTable, limit = cells.prep->colorLimit, kept] {
        const ScreenRect whole{0, 0, filled->rect.width, filled->rect.height};
        try {
          FillHoles(*shown, filled->picture, whole, first, limit, kept);
        } catch (const std::exception&) {
          // Left as it is: the holes show the same picture.
        }
        filled->holes = filled->picture.hasHoles;
        done->set_value(std::move(*filled));
      });
    } else {
      cells.done[kept].set_value(std::move(cell));
    }
    {
      std::lock_guard<std::mutex> hold(cells.lock);
      cells.kept = kept + 1;
    }
    cells.moved.notify_all();
    if (failed) return;
  }
}

}  // namespace

CellPipeline::~CellPipeline() {
  {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
  }
  moved.notify_all();
  if (cutter.joinable()) cutter.join();
  if (keeper.joinable()) keeper.join();
  // The workers may still be reducing cells that will not be taken.
  for (std::future<OptimizedCell>& cell : reduced) cell.wait();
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
  cells.done = std::vector<std::promise<OptimizedCell>>(total);
  cells.cells.clear();
  for (std::promise<OptimizedCell>& cell : cells.done) cells.cells.push_back(cell.get_future());
  cells.made = 0;
  cells.taken = cells.kept = 0;
  cells.stopped = false;
  try {
    cells.cutter = std::thread(CutCells, std::ref(cells));
    cells.keeper = std::thread(KeepCells, std::ref(cells));
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> hold(cells.lock);
      cells.stopped = true;
    }
    cells.moved.notify_all();
    if (cells.cutter.joinable()) cells.cutter.join();
    OptimizedCell none;
    none.error = "--optimize could not start its threads";
    cells.done = std::vector<std::promise<OptimizedCell>>(1);
    cells.cells.clear();
    cells.cells.push_back(cells.done[0].get_future());
    cells.done[0].set_value(std::move(none));
    cells.total = 1;
  }
}

OptimizedCell TakeCell(CellPipeline& cells) {
  if (cells.taken >= cells.total) {
    OptimizedCell none;
    none.error = "no more frames";
    return none;
  }
  OptimizedCell cell = cells.cells[cells.taken].get();
  {
    std::lock_guard<std::mutex> hold(cells.lock);
    ++cells.taken;
  }
  cells.moved.notify_all();
  return cell;
}
