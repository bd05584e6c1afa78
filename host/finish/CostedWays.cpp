/*
 * Costs a run's frames in each way worth trying and carries the coded images over to the pass that
 * writes them. A way is a tally's index, for that tally's global table, or kOwnTable. CostFrames
 * takes the runs in order and fills both the tallies and the kept images; once the cheapest tally
 * is known, KeepOnlyBest drops what it does not write, and ChosenBytes and CodeChosen look up what
 * is left. The kept images are only a store to save work: a frame missing from it is coded again.
 */
#include "host/finish/CostedWays.h"

namespace {

// Whether some tally may write the frame that way.
bool MayBeWritten(const std::vector<TableTally>& tallies, size_t frame, size_t way) {
  if (way != kOwnTable) return tallies[way].onGlobal[frame];
  for (const TableTally& t : tallies)
    if (!t.onGlobal[frame]) return true;
  return false;
}

// A tally's index doubles as the way onto its global table, so `best` itself is returned for a
// frame it puts there.
size_t ChosenWay(const std::vector<TableTally>& tallies, size_t frame, size_t best) {
  return tallies[best].onGlobal[frame] ? best : kOwnTable;
}

}  // namespace

void CostFrames(const std::vector<GifRecordFrame>& frames, const std::vector<FrameColors>& colors, size_t first,
                std::vector<TableTally>& tallies, KeptImages& kept, const ForEachWay& forEach) {
  struct Way {
    size_t frame;  // in `frames`
    size_t way;
    bool costed;  // else only coded to be kept: a frame every tally writes on its own table
    size_t bytes = 0;
    bool coded = false;
  };
  std::vector<Way> ways;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<size_t> costed = WaysToCost(frames[i], colors[first + i], tallies);
    for (size_t way : costed) ways.push_back(Way{i, way, true});
    // Coded beside the others now rather than alone in the last pass.
    if (costed.empty() && !OwnTableAsRead(frames[i], colors[first + i])) ways.push_back(Way{i, kOwnTable, false});
  }
  const auto task = [&](size_t j) {
    Way& w = ways[j];
    // This way adds no cost to any tally, so coding it is worth the time only while there is still
    // room to keep the image.
    if (!w.costed) {
      const std::lock_guard<std::mutex> hold(kept.lock);
      if (kept.bytes >= kept.budget) return;
    }
    // Known without coding: nothing to keep, the last pass takes it as read or codes it.
    if (const std::optional<size_t> bytes = BytesWithoutCoding(frames[w.frame], colors[first + w.frame], tallies, w.way)) {
      w.bytes = *bytes;
      w.coded = true;
      return;
    }
    FinishedFrame image;
    w.coded = CodeWay(frames[w.frame], colors[first + w.frame], tallies, w.way, image);
    if (!w.coded) return;
    w.bytes = CostBytes(image);
    const std::lock_guard<std::mutex> hold(kept.lock);
    // With a budget of 100 and 70 bytes kept, an image of 40 is let go, while one of 30 still
    // fits. Its cost counts either way.
    if (kept.bytes + image.coded.size() > kept.budget) return;
    // Counted before the move below, which takes the image's bytes away.
    kept.bytes += image.coded.size();
    kept.images.emplace(std::make_pair(first + w.frame, w.way), std::move(image));
  };
  if (forEach)
    forEach(ways.size(), task);
  else
    for (size_t j = 0; j < ways.size(); ++j) task(j);

  size_t next = 0;  // in `ways`
  for (size_t i = 0; i < frames.size(); ++i) {
    FrameCost cost = NoCost(tallies);
    const size_t from = next;
    // `ways` was filled frame by frame, so one walk finds each frame's ways side by side. The
    // tallies are added to here, not in the tasks, so their order never depends on which task
    // ended first.
    for (; next < ways.size() && ways[next].frame == i; ++next)
      if (ways[next].costed && ways[next].coded) AddWay(ways[next].way, ways[next].bytes, cost);
    AddCost(cost, tallies);
    // Only after AddCost do the tallies say how they write this frame; dropping the other images
    // now leaves room in the budget for later runs.
    for (size_t j = from; j < next; ++j) {
      if (MayBeWritten(tallies, first + i, ways[j].way)) continue;
      const auto it = kept.images.find({first + i, ways[j].way});
      if (it == kept.images.end()) continue;
      kept.bytes -= it->second.coded.size();
      kept.images.erase(it);
    }
  }
}

void KeepOnlyBest(const std::vector<TableTally>& tallies, size_t best, KeptImages& kept) {
  for (auto it = kept.images.begin(); it != kept.images.end();) {
    if (ChosenWay(tallies, it->first.first, best) == it->first.second) {
      ++it;
      continue;
    }
    kept.bytes -= it->second.coded.size();
    it = kept.images.erase(it);
  }
}

std::optional<size_t> ChosenBytes(const GifRecordFrame& f, const FrameColors& fc, size_t frame,
                                  const std::vector<TableTally>& tallies, size_t best, const KeptImages& kept) {
  const size_t way = ChosenWay(tallies, frame, best);
  const auto it = kept.images.find({frame, way});
  if (it != kept.images.end()) return CostBytes(it->second);
  return BytesWithoutCoding(f, fc, tallies, way);
}

FinishedFrame CodeChosen(const GifRecordFrame& f, const FrameColors& fc, size_t frame,
                         const std::vector<TableTally>& tallies, size_t best, KeptImages& kept) {
  // Frames coded side by side only look up and move out their own images.
  const auto it = kept.images.find({frame, ChosenWay(tallies, frame, best)});
  // The emptied entry stays in the map: erasing it would change the map under the other tasks. So
  // a frame can be taken only once.
  if (it != kept.images.end()) return std::move(it->second);
  return CodeFrame(f, fc, tallies[best].global, tallies[best].onGlobal[frame]);
}
