#include "host/FramePrep.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

bool PrepareColours(HostPicture& picture, bool holes, const FramePrep& prep, std::string& error) {
  if (!prep.quality.enabled) return true;
  // One colour is left for transparent pixels whether the picture has them or
  // not, so a frame reduces the same whole and as a cell of --optimize.
  const int limit = ExactColorLimit(prep.colorLimit, true);
  // A picture that the plug-in keeps exactly stays as it is.
  return FitsColorLimit(picture, limit, holes, picture.transparentColor) ||
         ReduceQualityColors(picture, limit, prep.quality.dither, holes, picture.transparentColor,
                             prep.quality.sharedPalette ? &prep.sharedPalette : nullptr, error);
}

PreparedFrame PrepareFrame(const std::string& path, const FramePrep& prep, bool colours) {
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
  if (colours && !PrepareColours(frame.picture, frame.holes, prep, frame.error)) {
    frame.error = path + ": " + frame.error;
    return frame;
  }
  frame.ok = true;
  return frame;
}

namespace {

void StartNext(FramePipeline& pipeline) {
  const std::string& path = pipeline.paths[pipeline.started++];
  try {
    pipeline.pending.push_back(std::async(std::launch::async, PrepareFrame, path, *pipeline.prep, pipeline.colours));
  } catch (const std::system_error&) {
    // No thread to be had: prepare it here and now.
    std::promise<PreparedFrame> now;
    now.set_value(PrepareFrame(path, *pipeline.prep, pipeline.colours));
    pipeline.pending.push_back(now.get_future());
  }
}

}  // namespace

void StartFramePipeline(FramePipeline& pipeline, const std::vector<std::string>& paths, const FramePrep& prep,
                        size_t depth, bool colours) {
  pipeline = FramePipeline{};
  pipeline.paths = paths;
  pipeline.prep = &prep;
  pipeline.colours = colours;
  pipeline.depth = depth < 1 ? 1 : depth;
  while (pipeline.started < pipeline.paths.size() && pipeline.pending.size() < pipeline.depth) StartNext(pipeline);
}

PreparedFrame TakePreparedFrame(FramePipeline& pipeline) {
  if (pipeline.pending.empty()) {
    PreparedFrame none;
    none.error = "no more frames";
    return none;
  }
  PreparedFrame frame = pipeline.pending.front().get();
  pipeline.pending.pop_front();
  if (pipeline.started < pipeline.paths.size()) StartNext(pipeline);
  return frame;
}

size_t FrameThreads() {
  if (const char* text = std::getenv("AGIF_THREADS")) {
    long n = std::strtol(text, nullptr, 10);
    if (n > 0) return size_t(n > 64 ? 64 : n);
  }
  // Four frames in flight keep up with the plug-in while memory stays a few
  // frames' worth; more threads buy little on a machine that is shared.
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : (cores > 4 ? 4 : cores);
}

size_t FramesInFlight(uint64_t pixels) {
  const uint64_t budget = uint64_t(160) << 20, perFrame = pixels * 24 + 1;
  const size_t fit = size_t(std::max<uint64_t>(1, budget / perFrame));
  return std::min(FrameThreads(), fit);
}
