// A run's frames costed on every table tried a (frame, way) at a time, side
// by side: a big frame's own table and its global ones are coded at once,
// not one after the other. The images coded are kept while their bytes stay
// within a budget, for the pass that writes the frames, which then need not
// code them again; the bytes written are the same either way.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "host/finish/GifRecords.h"
#include "host/finish/TableChoice.h"

struct KeptImages {
  size_t budget = 0;  // bytes of coded images that may be kept
  size_t bytes = 0;   // the bytes kept
  std::map<std::pair<size_t, size_t>, FinishedFrame> images;  // by frame and way (a tally's index or kOwnTable)
  std::mutex lock;                                            // taken by a task that keeps an image
};

using ForEachWay = std::function<void(size_t count, const std::function<void(size_t)>& task)>;

// The frames, numbered from `first` (`colors` is indexed by that number),
// costed and added to the tallies in order. An image is kept only while some
// tally may write it. A frame that every tally writes on its own table is
// coded (to be kept) beside the others, unless it is written as read.
void CostFrames(const std::vector<GifRecordFrame>& frames, const std::vector<FrameColors>& colors, size_t first,
                std::vector<TableTally>& tallies, KeptImages& kept, const ForEachWay& forEach);

// The images tally `best` does not write dropped.
void KeepOnlyBest(const std::vector<TableTally>& tallies, size_t best, KeptImages& kept);

// The CostBytes of frame `frame` the way tally `best` chose, when they are
// known without coding it: its kept image's, or BytesWithoutCoding's.
std::optional<size_t> ChosenBytes(const GifRecordFrame& f, const FrameColors& fc, size_t frame,
                                  const std::vector<TableTally>& tallies, size_t best, const KeptImages& kept);

// Frame `frame` coded the way tally `best` chose: its kept image (taken out)
// when there is one. Frames may be coded side by side.
FinishedFrame CodeChosen(const GifRecordFrame& f, const FrameColors& fc, size_t frame,
                         const std::vector<TableTally>& tallies, size_t best, KeptImages& kept);
