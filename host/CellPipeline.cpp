#include "host/CellPipeline.h"

#include <system_error>

namespace {

OptimizedCell Reduce(OptimizedCell cell, const FramePrep* prep) {
  cell.ok = PrepareColours(cell.picture, cell.holes, *prep, cell.error);
  return cell;
}

// The cell of the next source frame, before its colours are reduced.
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
  DrawOnScreen(cells.screen, placed);
  cell.ok = true;
  return cell;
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
  if (cells.made < cells.total) StartNext(cells);
  return cell;
}
