// --optimize's cells in order. What changed is decided on the source frames
// (as read and resized), each against the one before as a viewer would show
// the source frames; only then are the changed pixels reduced to the quality
// colours, on worker threads. Pixels that did not change are holes, so the
// viewer keeps its own pixels there: a frame reduced whole would differ
// nearly everywhere from what is shown, and its rectangle would be the screen.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <string>

#include "host/FramePrep.h"
#include "host/Optimize.h"

struct OptimizedCell {
  bool ok = false;
  std::string error;
  HostPicture picture;  // in the quality colours where they were needed
  bool holes = false;
  bool reduced = false;  // its colours did not fit and were reduced
  ScreenRect rect;      // where it goes on the screen; frame 1 covers it from (0, 0)
  HostPicture source;   // the cell before its colours were reduced
  HostPicture context;  // the cell with the pixels that did not change as they are
};

// Where a source frame is placed on the screen; false when it cannot be told.
using PlaceFrame = std::function<bool(const HostPicture&, int32_t& x, int32_t& y)>;

struct CellPipeline {
  FramePipeline* frames = nullptr;  // the source frames, read without colours
  const FramePrep* prep = nullptr;
  PlaceFrame place;
  size_t total = 0, made = 0;
  size_t depth = 1;  // cells reduced ahead
  ViewerScreen screen;  // the source frames as a viewer would show them
  ViewerScreen shown;   // what the viewer shows: the cells handed out so far
  std::deque<std::future<OptimizedCell>> pending;
};

// `frames` and `prep` must outlive the pipeline; `total` frames are taken from `frames`.
void StartCellPipeline(CellPipeline& cells, FramePipeline& frames, const FramePrep& prep, PlaceFrame place,
                       size_t total, size_t depth);
// The next cell in order. Of its reduced pixels, those where the viewer
// already shows a colour as near the source are made holes too, and the cell
// is cut to the pixels it keeps: never a worse picture, often a smaller cell.
OptimizedCell TakeCell(CellPipeline& cells);
