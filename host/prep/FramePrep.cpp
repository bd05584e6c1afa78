#include "host/prep/FramePrep.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "host/prep/Workers.h"

bool PrepareColours(HostPicture& picture, bool holes, const FramePrep& prep, std::string& error, uint64_t order) {
  if (!prep.quality.enabled) return true;
  // One colour is left for transparent pixels whether the picture has them or
  // not, so a frame reduces the same whole and as a cell of --optimize.
  const int limit = ExactColorLimit(prep.colorLimit, true);
  // A picture that the plug-in keeps exactly stays as it is.
  return FitsColorLimit(picture, limit, holes, picture.transparentColor) ||
         ReduceQualityColors(picture, limit, prep.quality.dither, holes, picture.transparentColor,
                             prep.quality.sharedPalette ? &prep.sharedPalette : nullptr, error, order);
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
  std::vector<std::string> paths;
  const FramePrep* prep = nullptr;
  bool colours = true;
  std::vector<std::promise<PreparedFrame>> done;
  std::mutex lock;
  size_t started = 0;  // frames handed to the workers
  size_t allowed = 0;  // frames that may be started: those taken and the window after them
  size_t running = 0;  // frames being prepared now
  size_t mostRunning = 1;
  bool stopped = false;
};

namespace {

void Prepare(const std::shared_ptr<FrameFeed>& feed, size_t index);

// The frames that the window and the running limit let start, counted as
// started; under the feed's lock. They are handed to the workers by Start,
// once the lock is released (without workers, Start prepares them itself).
std::vector<size_t> Pump(FrameFeed& feed) {
  std::vector<size_t> start;
  while (!feed.stopped && feed.started < feed.allowed && feed.started < feed.paths.size() &&
         feed.running < feed.mostRunning) {
    start.push_back(feed.started++);
    ++feed.running;
  }
  return start;
}

void Start(const std::shared_ptr<FrameFeed>& feed, const std::vector<size_t>& indices) {
  for (size_t index : indices) RunLater(index, [feed, index] { Prepare(feed, index); });
}

void Prepare(const std::shared_ptr<FrameFeed>& feed, size_t index) {
  const std::string& path = feed->paths[index];
  PreparedFrame frame;
  try {
    frame = PrepareFrame(path, *feed->prep, feed->colours, index);
  } catch (const std::bad_alloc&) {
    frame = PreparedFrame{};
    frame.error = path + ": not enough memory to prepare this image";
  } catch (const std::exception& e) {
    frame = PreparedFrame{};
    frame.error = path + ": " + e.what();
  }
  std::vector<size_t> next;
  {
    std::lock_guard<std::mutex> hold(feed->lock);
    feed->done[index].set_value(std::move(frame));
    --feed->running;
    next = Pump(*feed);
  }
  Start(feed, next);
}

// Lets no more frames start and waits for those that did.
void Stop(FramePipeline& pipeline) {
  if (!pipeline.feed) return;
  size_t started = 0;
  {
    std::lock_guard<std::mutex> hold(pipeline.feed->lock);
    pipeline.feed->stopped = true;
    started = pipeline.feed->started;
  }
  for (size_t i = pipeline.taken; i < started; ++i) pipeline.frames[i].wait();
  pipeline.feed.reset();
  pipeline.frames.clear();
  pipeline.taken = 0;
}

}  // namespace

FramePipeline::~FramePipeline() { Stop(*this); }

void StartFramePipeline(FramePipeline& pipeline, const std::vector<std::string>& paths, const FramePrep& prep,
                        size_t depth, bool colours) {
  Stop(pipeline);
  auto feed = std::make_shared<FrameFeed>();
  feed->paths = paths;
  feed->prep = &prep;
  feed->colours = colours;
  feed->done.resize(paths.size());
  for (std::promise<PreparedFrame>& done : feed->done) pipeline.frames.push_back(done.get_future());
  pipeline.depth = depth < 1 ? 1 : depth;
  // A frame is read and its palette made on one worker, then its stripes are
  // mapped on several. With a third of the workers kept from whole frames,
  // the frame needed next finds workers free for its stripes; more frames
  // at once only slow that one down.
  feed->mostRunning = std::max<size_t>(1, std::min(pipeline.depth, WorkerThreads() * 2 / 3));
  pipeline.feed = feed;
  std::vector<size_t> next;
  {
    std::lock_guard<std::mutex> hold(feed->lock);
    feed->allowed = pipeline.depth;
    next = Pump(*feed);
  }
  Start(feed, next);
}

PreparedFrame TakePreparedFrame(FramePipeline& pipeline) {
  if (!pipeline.feed || pipeline.taken >= pipeline.frames.size()) {
    PreparedFrame none;
    none.error = "no more frames";
    return none;
  }
  PreparedFrame frame = pipeline.frames[pipeline.taken++].get();
  std::vector<size_t> next;
  {
    std::lock_guard<std::mutex> hold(pipeline.feed->lock);
    pipeline.feed->allowed = pipeline.taken + pipeline.depth;
    next = Pump(*pipeline.feed);
  }
  Start(pipeline.feed, next);
  return frame;
}

size_t FramesInFlight(uint64_t pixels) {
  const uint64_t budget = uint64_t(160) << 20, perFrame = pixels * kBytesInFlight + 1;
  const size_t fit = size_t(std::max<uint64_t>(1, budget / perFrame));
  return std::min(WorkerThreads(), fit);
}
