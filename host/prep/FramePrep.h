// The host's work on each image of a build before the plug-in sees it:
// reading, resizing and the quality colours. Frames are prepared ahead on
// worker threads while the plug-in works on the current one; each frame's
// result depends only on its own image and the settings, never on the
// number of threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/prep/Quality.h"
#include "host/prep/Resize.h"
#include "host/readers/ImageFile.h"

struct FrameStore;

struct FramePrep {
  ImageReadOptions read;
  bool transparentColorNamed = false;  // --transparent-color: every pixel of it is transparent
  bool resize = false;
  ResizeSettings size;
  QualitySettings quality;
  int colorLimit = 256;              // the Max Colors field, as the dialog reads it
  RgbPalette sharedPalette;  // --shared-palette, made before the frames
  bool everyCellOnPalette = false;  // the shared palette is the GIF's one table: exact cells take it too
  // Every frame is what a viewer shows (a host composited them): a frame's
  // transparent pixels are transparent even when frame 1 is opaque.
  bool framesAsShown = false;
  // The frames as the first pass read them (FrameStore.h), else null: read from the images.
  const FrameStore* kept = nullptr;
  size_t keptCount = 0;  // the first images kept there; the rest are read
  // Where each frame read is kept as soon as it is read, on the worker that
  // read it, as image `keepOffset` + its place in the pipeline; null: nowhere.
  const FrameStore* keepTo = nullptr;
  size_t keepOffset = 0;
  size_t keepBelow = SIZE_MAX;  // images from here on are not kept
};

struct PreparedFrame {
  bool ok = false;
  std::string error;
  HostPicture picture;
  bool holes = false;  // the picture's transparent colour marks transparent pixels
};

// The quality colours of `picture` (a frame or a cell), when they are on and
// its colours do not fit what the plug-in keeps exactly.
// `order` is the frame's place in the build (the first needed first).
bool PrepareColours(HostPicture& picture, bool holes, const FramePrep& prep, std::string& error, uint64_t order = 0);

// Reads the image at `path` and prepares it; with `colours` false only reads and resizes.
PreparedFrame PrepareFrame(const std::string& path, const FramePrep& prep, bool colours = true, uint64_t order = 0);

// The frames are prepared on the host's workers (Workers.h), the next one
// needed first, at most `depth` ahead of the one taken last (an OrderedQueue,
// common/OrderedQueue.h, shared with the workers).
struct FrameFeed;
struct FramePipeline {
  std::shared_ptr<FrameFeed> feed;

  FramePipeline() = default;
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;
  ~FramePipeline();  // waits for the frames being prepared, which use `prep`
};

// Starts preparing the first `depth` of `paths`; `prep` must outlive the pipeline.
// With `firstRound`, only the frames that run at once start, until
// StartEveryFrame.
void StartFramePipeline(FramePipeline& pipeline, const std::vector<std::string>& paths, const FramePrep& prep,
                        size_t depth, bool colours = true, bool firstRound = false);
void StartEveryFrame(FramePipeline& pipeline);
// The next frame in order; starts the one after the window.
PreparedFrame TakePreparedFrame(FramePipeline& pipeline);

// Lets no more frames start and waits for those that did: how many of them,
// from the next to take on, were prepared without an error (they are
// dropped; kept ones stay kept).
size_t FinishStartedFrames(FramePipeline& pipeline);

// How many frames to prepare at once for pictures of up to `pixels` pixels:
// WorkerThreads(), fewer where that many would hold more than about 160 MB.
// A frame in flight holds its picture and the sample its palette comes from
// (its rows are mapped in stripes, whose working memory is the workers').
constexpr uint64_t kBytesInFlight = 12;
size_t FramesInFlight(uint64_t pixels);
