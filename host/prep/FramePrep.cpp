#include "host/prep/FramePrep.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "common/OrderedQueue.h"
#include "host/prep/FrameStore.h"
#include "host/prep/Workers.h"

bool PrepareColours(HostPicture& picture, bool holes, const FramePrep& prep, std::string& error, uint64_t order) {
  if (!prep.quality.enabled) return true;
  // One colour is left for transparent pixels whether the picture has them or
  // not, so a frame reduces the same whole and as a cell of the maker's.
  const int limit = ExactColorLimit(prep.colorLimit, true);
  // A picture that the plug-in keeps exactly stays as it is.
  return FitsColorLimit(picture, limit, holes, picture.transparentColor) ||
         ReduceQualityColors(picture, limit, prep.quality.dither, holes, picture.transparentColor,
                             prep.quality.sharedPalette ? &prep.sharedPalette : nullptr, prep.quality.ownRemap, error,
                             order);
}

PreparedFrame PrepareFrame(const std::string& path, const FramePrep& prep, bool colours, uint64_t order) {
  PreparedFrame frame;
  if (!ReadImageFile(path, prep.read, frame.picture, frame.error)) return frame;
  frame.holes = frame.picture.hasHoles || prep.transparentColorNamed;
  if (prep.resize) {
    int32_t w = 0, h = 0;
    if (!ResizedSize(prep.size, frame.picture.width, frame.picture.height, w, h, frame.error) ||
        !ResizePicture(frame.picture, w, h, frame.holes, frame.error)) {
      frame.error = path + ": " + frame.error;
      return frame;
    }
  }
  if (colours && !PrepareColours(frame.picture, frame.holes, prep, frame.error, order)) {
    frame.error = path + ": " + frame.error;
    return frame;
  }
  frame.ok = true;
  return frame;
}

struct FrameFeed {
  FrameFeed(const std::vector<std::string>& paths, const FramePrep& prep, bool colours, size_t depth,
            size_t mostRunning)
      : paths(paths), prep(&prep), colours(colours), frames(paths.size(), depth, mostRunning) {}
  const std::vector<std::string> paths;
  const FramePrep* const prep;
  const bool colours;
  OrderedQueue<PreparedFrame> frames;  // claimed by whoever starts one, taken by TakePreparedFrame
};

namespace {

void Prepare(const std::shared_ptr<FrameFeed>& feed, size_t index);

// Hands the workers every frame that the window and the running limit let
// start (without workers, prepares them here).
void Pump(const std::shared_ptr<FrameFeed>& feed) {
  size_t index = 0;
  while (feed->frames.TryClaim(index)) RunLater(index, [feed, index] { Prepare(feed, index); });
}

void Prepare(const std::shared_ptr<FrameFeed>& feed, size_t index) {
  const std::string& path = feed->paths[index];
  PreparedFrame frame;
  try {
    if (feed->prep->kept == nullptr || index >= feed->prep->keptCount) {
      frame = PrepareFrame(path, *feed->prep, feed->colours, index);
    } else {
      frame = TakeKeptFrame(*feed->prep->kept, index);
      if (frame.ok && feed->colours && !PrepareColours(frame.picture, frame.holes, *feed->prep, frame.error, index)) {
        frame.ok = false;
        frame.error = path + ": " + frame.error;
      }
    }
    if (frame.ok && feed->prep->keepTo != nullptr && feed->prep->keepOffset + index < feed->prep->keepBelow &&
        !KeepFrame(*feed->prep->keepTo, feed->prep->keepOffset + index, frame, frame.error))
      frame.ok = false;
  } catch (const std::bad_alloc&) {
    frame = PreparedFrame{};
    frame.error = path + ": not enough memory to prepare this image";
  } catch (const std::exception& e) {
    frame = PreparedFrame{};
    frame.error = path + ": " + e.what();
  }
  feed->frames.Put(index, std::move(frame));
  Pump(feed);
}

// Lets no more frames start and waits for those that did.
void Stop(FramePipeline& pipeline) {
  if (!pipeline.feed) return;
  pipeline.feed->frames.Stop();
  pipeline.feed->frames.WaitForClaimed();
  pipeline.feed.reset();
}

}  // namespace

FramePipeline::~FramePipeline() { Stop(*this); }

void StartFramePipeline(FramePipeline& pipeline, const std::vector<std::string>& paths, const FramePrep& prep,
                        size_t depth, bool colours, bool firstRound) {
  Stop(pipeline);
  depth = depth < 1 ? 1 : depth;
  // A frame is read and its palette made on one worker, then its stripes are
  // mapped on several. With a third of the workers kept from whole frames,
  // the frame needed next finds workers free for its stripes; more frames
  // at once only slow that one down. Frames only read have no stripes: on
  // two cores both read one (a third of two is none).
  const size_t readers = std::max(WorkerThreads() * 2 / 3, colours ? 1 : std::min<size_t>(WorkerThreads(), 2));
  const size_t mostRunning = std::max<size_t>(1, std::min(depth, readers));
  // Frames only read are taken as fast as they come: a few ready ahead of the
  // one taken are enough, and more only add to the peak.
  const size_t window = colours ? depth : std::min(depth, mostRunning + 4);
  pipeline.feed = std::make_shared<FrameFeed>(paths, prep, colours, window, mostRunning);
  if (firstRound) pipeline.feed->frames.Allow(mostRunning);
  Pump(pipeline.feed);
}

void StartEveryFrame(FramePipeline& pipeline) {
  if (!pipeline.feed) return;
  pipeline.feed->frames.Allow(pipeline.feed->frames.Count());
  Pump(pipeline.feed);
}

PreparedFrame TakePreparedFrame(FramePipeline& pipeline) {
  PreparedFrame frame;
  if (!pipeline.feed || !pipeline.feed->frames.Take(frame)) {
    frame = PreparedFrame{};
    frame.error = "no more frames";
    return frame;
  }
  Pump(pipeline.feed);
  return frame;
}

size_t FinishStartedFrames(FramePipeline& pipeline) {
  if (!pipeline.feed) return 0;
  pipeline.feed->frames.Stop();
  pipeline.feed->frames.WaitForClaimed();
  size_t ok = 0;
  PreparedFrame frame;
  while (pipeline.feed->frames.Take(frame) && frame.ok) ++ok;
  pipeline.feed.reset();
  return ok;
}

size_t FramesInFlight(uint64_t pixels) {
  const uint64_t budget = uint64_t(160) << 20, perFrame = pixels * kBytesInFlight + 1;
  const size_t fit = size_t(std::max<uint64_t>(1, budget / perFrame));
  return std::min(WorkerThreads(), fit);
}
