// The maker's cells in order. What changed is decided on the source frames
// (as read and resized), each against the one before as a viewer would show
// the source frames; only then are the changed pixels reduced to the quality
// colours, on worker threads. Pixels that did not change are holes, so the
// viewer keeps its own pixels there: a frame reduced whole would differ
// nearly everywhere from what is shown, and its rectangle would be the screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/OrderedQueue.h"
#include "host/prep/FramePrep.h"
#include "host/prep/HoleFill.h"
#include "host/prep/Optimize.h"

struct OptimizedCell {
  bool ok = false;
  std::string error;
  HostPicture picture;  // in the quality colours where they were needed
  bool holes = false;
  bool reduced = false;  // its colours did not fit and were reduced
  ScreenRect rect;      // where it goes on the screen; frame 1 covers it from (0, 0)
  // The cell disposes to the background: the frame after it is transparent
  // where this one leaves something shown, and a viewer must clear it first.
  // Its rectangle covers what the next frame clears.
  bool disposes = false;
  HostPicture source;   // the cell before its colours were reduced, unless the screen under it has them
};

// Where a source frame is placed on the screen; false when it cannot be told.
using PlaceFrame = std::function<bool(const HostPicture&, int32_t& x, int32_t& y)>;

// The cells are cut in order on a thread of the pipeline's own, reduced on
// the host's workers, and made holes where the viewer shows them already on
// another (in order again), while the plug-in works on the cell before.
struct CellPipeline {
  FramePipeline* frames = nullptr;  // the source frames, read without colours
  const FramePrep* prep = nullptr;
  PlaceFrame place;
  size_t total = 0;
  size_t depth = 1;  // cells cut ahead of the one taken last
  size_t reducing = 1;  // cells reduced at once, at most
  size_t made = 0;   // cells cut so far (the thread's)
  // Frame 1 is a shape on nothing (it has transparent pixels): a later
  // frame's transparent pixels are transparent too, where a frame of an
  // opaque frame 1 shows what is there, unless the frames are as shown
  // (FramePrep::framesAsShown) (the thread's).
  bool onNothing = false;
  // The frame after the one being cut, taken early to see what it clears (the thread's).
  PreparedFrame ahead;
  bool hasAhead = false;
  // The source frames as a viewer would show them (the thread's; read by the
  // keeping while the cutting waits for a cell to be kept, see CellPipeline.cpp).
  ViewerScreen screen;
  ViewerScreen shown;   // what the viewer shows: the cells kept so far (the thread's)
  bool shareSameTable = true;  // Skip similar locals: a cell of frame 1's colours takes the global table
  FrameOneTable firstTable;    // (the keeping thread's)
  // Cut and handed to the workers, taken in order by the keeping, at most
  // `reducing` ahead of the cell kept last.
  std::shared_ptr<OrderedQueue<OptimizedCell>> reduced;
  // Kept, taken in order by TakeCell, at most `depth` ahead of the cell taken last.
  std::shared_ptr<OrderedQueue<OptimizedCell>> ready;
  std::thread cutter, keeper;

  CellPipeline() = default;
  CellPipeline(const CellPipeline&) = delete;
  CellPipeline& operator=(const CellPipeline&) = delete;
  ~CellPipeline();  // stops the threads once the cells they started are done
};

// `frames` and `prep` must outlive the pipeline; `total` frames are taken from `frames`.
void StartCellPipeline(CellPipeline& cells, FramePipeline& frames, const FramePrep& prep, PlaceFrame place,
                       size_t total, size_t depth);
// The next cell in order. Of its reduced pixels, those where the viewer
// already shows a colour as near the source are made holes too, and the cell
// is cut to the pixels it keeps: never a worse picture, often a smaller cell.
OptimizedCell TakeCell(CellPipeline& cells);
