#include "host/finish/FinishGif.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/finish/CostedWays.h"
#include "host/finish/FirstFrameOfRun.h"
#include "host/finish/ReadGifRecords.h"
#include "host/finish/ShownScreen.h"
#include "host/finish/TableChoice.h"
#include "host/finish/TransparentRuns.h"
#include "host/finish/TrimToChange.h"
#include "host/finish/WriteFinished.h"

namespace {

// The runs read one at a time, each as it goes into the joined GIF. The
// passes read each run again (giflib decodes fast) rather than hold them all;
// the run read last is kept, so one run is read once.
struct RunReader {
  const std::vector<std::vector<uint8_t>>& runs;
  const FinishOptions& options;
  std::vector<std::optional<GifRecordFrame>> trimmed;  // a later run's first frame, as the first pass trimmed it
  bool changed = false;                                // the options changed a frame
  size_t held = SIZE_MAX;
  GifRecords records;
  ShownScreen screen;  // what the frames read so far in this pass show
  size_t frame = 0;    // the frames read so far in this pass
  std::vector<TransparentRuns> ways;  // each frame's, as the first pass chose them
};

void ForEach(const FinishOptions& options, size_t count, const std::function<void(size_t)>& task) {
  if (options.forEach) {
    options.forEach(count, task);
    return;
  }
  for (size_t i = 0; i < count; ++i) task(i);
}

std::string RunName(const RunReader& reader, size_t k) {
  return reader.runs.size() == 1 ? ""
                                 : " (run " + std::to_string(k + 1) + " of " + std::to_string(reader.runs.size()) + ")";
}

GifReadResult Read(RunReader& reader, size_t k, std::string& error) {
  if (reader.held == k) return GifReadResult::Read;
  reader.held = SIZE_MAX;
  std::string readError;
  // Our own coder's photographs are not decoded until they are painted or coded again.
  const size_t decodeAtMost = reader.options.readByOwnCoder ? kMostPixelsCodedTwice : SIZE_MAX;
  const GifReadResult result =
      ReadGifRecordsSideBySide(reader.runs[k], reader.records, readError, reader.options.forEach, decodeAtMost);
  if (result == GifReadResult::Unreadable) error = "The GIF could not be read" + RunName(reader, k) + ": " + readError;
  if (result != GifReadResult::Read) return result;
  std::vector<GifRecordFrame>& frames = reader.records.frames;
  for (GifRecordFrame& f : frames) f.readByOwnCoder = reader.options.readByOwnCoder;
  const bool drop = k > 0 && reader.options.dropLaterRunsFirstFrame && frames.size() > 1;
  // The frame of nothing a later run starts with goes, with its blocks.
  if (drop) frames.erase(frames.begin());
  GifRecordFrame& first = frames.front();
  if (k > 0 && !drop) DropFileBlocks(first, reader.options.gifComment);
  if (!drop && reader.options.firstFrameDisposal && SetDisposal(first, *reader.options.firstFrameDisposal))
    reader.changed = true;
  if (k < reader.trimmed.size() && reader.trimmed[k]) {
    first = *reader.trimmed[k];
    first.asRead = false;
  }
  // Each pass reads the runs from the first, painting the screen anew.
  if (k == 0) {
    reader.screen = EmptyScreen(reader.records.width, reader.records.height);
    reader.frame = 0;
  }
  // The last run's frames leave a screen nothing is painted over.
  MakeTransparentRunsOf(frames, reader.screen, reader.ways, reader.frame, k + 1 < reader.runs.size(),
                        reader.options.forEach);
  reader.frame += frames.size();
  reader.held = k;
  return GifReadResult::Read;
}

// Whether one GIF's frames, the way tally `best` chose, would make a GIF no
// smaller than `inBytes`, known without coding any of them (false when some
// frame would need coding to tell).
bool NoSmaller(const GifRecords& records, const std::vector<FrameColors>& colors, const std::vector<TableTally>& tallies,
               size_t best, const KeptImages& kept, size_t headBytes, size_t inBytes) {
  size_t bytes = headBytes + ExtensionsBytes(records.after) + kTrailerBytes;
  for (size_t i = 0; i < records.frames.size(); ++i) {
    const std::optional<size_t> cost = ChosenBytes(records.frames[i], colors[i], i, tallies, best, kept);
    if (!cost) return false;
    bytes += FrameBytesOfCost(records.frames[i], *cost);
  }
  return bytes >= inBytes;
}

}  // namespace

bool FinishGif(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const FinishOptions& options,
               std::string& error) {
  return FinishGifRuns({in}, out, options, error);
}

bool FinishGifRuns(const std::vector<std::vector<uint8_t>>& runs, std::vector<uint8_t>& out,
                   const FinishOptions& options, std::string& error) {
  if (runs.empty()) {
    error = "There are no GIFs to join.";
    return false;
  }
  RunReader reader{runs, options, {}, false, SIZE_MAX, {}, {}, 0, {}};
  reader.trimmed.resize(runs.size());

  // First pass: each frame's colours, and a later run's first frame trimmed
  // over the screen the runs before it leave.
  GifRecords screen;
  std::vector<FrameColors> colors;
  ShownScreen shown;
  for (size_t k = 0; k < runs.size(); ++k) {
    switch (Read(reader, k, error)) {
      case GifReadResult::Unreadable:
        return false;
      case GifReadResult::Kept:
        if (runs.size() == 1) {
          out = runs.front();
          return true;
        }
        error = "The GIF" + RunName(reader, k) + " cannot be joined: it is interlaced or has no frames or colours.";
        return false;
      case GifReadResult::Read:
        break;
    }
    GifRecords& records = reader.records;
    if (k == 0) {
      screen.width = records.width;
      screen.height = records.height;
      screen.colorResolution = records.colorResolution;
      screen.aspect = records.aspect;
      screen.hasBackground = records.hasBackground;
      screen.background = records.background;
      if (runs.size() > 1) shown = EmptyScreen(screen.width, screen.height);
    } else if (records.width != screen.width || records.height != screen.height) {
      error = "The GIF" + RunName(reader, k) + " cannot be joined: its screen is " + std::to_string(records.width) +
              "x" + std::to_string(records.height) + ", the first run's " + std::to_string(screen.width) + "x" +
              std::to_string(screen.height) + ".";
      return false;
    }
    if (k > 0 && !options.dropLaterRunsFirstFrame && TrimToChange(records.frames.front(), shown))
      reader.trimmed[k] = records.frames.front();
    const size_t first = colors.size();
    colors.resize(first + records.frames.size());
    ForEach(options, records.frames.size(), [&](size_t i) { colors[first + i] = ColorsOf(records.frames[i]); });
    if (runs.size() > 1)
      for (const GifRecordFrame& f : records.frames) Show(f, shown, options.forEach);
  }
  shown = ShownScreen{};

  // Second pass: every frame coded each way on every global table tried.
  // The colours stay: the passes read the same frames.
  std::vector<TableTally> tallies = StartTallies(colors, screen);
  KeptImages kept;
  kept.budget = options.keptImageBytes;
  size_t frame = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (Read(reader, k, error) != GifReadResult::Read) return false;
    CostFrames(reader.records.frames, colors, frame, tallies, kept, options.forEach);
    frame += reader.records.frames.size();
  }

  // Last pass: each frame coded the way the cheapest table chose, and written.
  const size_t best = static_cast<size_t>(&BestTally(tallies) - tallies.data());
  KeepOnlyBest(tallies, best, kept);
  std::vector<uint8_t> finished;
  WriteHead(screen, tallies[best].global, finished);
  frame = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (Read(reader, k, error) != GifReadResult::Read) return false;
    const std::vector<GifRecordFrame>& frames = reader.records.frames;
    // One GIF is never made larger unless the options asked for a change
    // (runs joined have no GIF of all their frames to fall back on): a GIF
    // that would be no smaller is not written, nor coded when its size is
    // known before.
    const bool mayKeep = runs.size() == 1 && !reader.changed;
    if (mayKeep && NoSmaller(reader.records, colors, tallies, best, kept, finished.size(), runs.front().size())) {
      out = runs.front();
      return true;
    }
    std::vector<FinishedFrame> coded(frames.size());
    ForEach(options, frames.size(),
            [&](size_t i) { coded[i] = CodeChosen(frames[i], colors[frame + i], frame + i, tallies, best, kept); });
    size_t bytes = finished.size() + ExtensionsBytes(reader.records.after);
    for (size_t i = 0; i < frames.size(); ++i) bytes += FrameBytes(frames[i], coded[i]);
    if (mayKeep && bytes + kTrailerBytes >= runs.front().size()) {
      out = runs.front();
      return true;
    }
    if (bytes + kTrailerBytes > finished.capacity())
      finished.reserve(std::max(bytes + kTrailerBytes, 2 * finished.capacity()));
    for (size_t i = 0; i < frames.size(); ++i) WriteFrame(frames[i], coded[i], finished);
    frame += frames.size();
    WriteExtensions(reader.records.after, finished);
  }
  WriteTrailer(finished);
  out = std::move(finished);
  return true;
}
