// Finishing GIFs the plug-ins wrote: the same frames as a viewer shows them,
// in a file no larger, usually smaller (one global colour table where the
// colours fit, local tables only where cheaper, every image coded again).
// Everything else stays: screen, background, looping, comments, every
// frame's timing, disposal, place and transparency; but for what the options
// ask.
//
// Several runs of frames, each a GIF the plug-ins wrote (they store at most
// 99 frames a file), are joined into one: the frames of every run in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs task(0) .. task(count - 1), side by side where the caller can; the
// finished bytes never depend on how.
using ForEachFrame = std::function<void(size_t count, const std::function<void(size_t)>& task)>;

struct FinishOptions {
  // Frames are costed and coded with it; one after the other without.
  ForEachFrame forEach;
  // The disposal set on the first frame of every run (2: restore to
  // background), which Add Still cannot set: a sprite moving over
  // transparency needs every frame cleared.
  std::optional<int> firstFrameDisposal;
  // A later run starts with a frame that only stands in for Add Still (the
  // host gave it nothing to show): it is left out, with its blocks, and the
  // run's frames go on from the screen the runs before leave.
  bool dropLaterRunsFirstFrame = false;
  // The GIF comment the plug-ins were given ("" for none). Every run carries
  // it before its first frame; the joined GIF keeps the first run's only.
  std::string gifComment;
  // The bytes of images coded while costing the frames that are kept for
  // the pass that writes them (coded again once the budget is spent).
  size_t keptImageBytes = size_t{64} << 20;
  // The runs' images were coded by our own LZW coder, as the plug-ins code
  // them (GifRecordFrame::readByOwnCoder): a frame only renumbered is costed
  // without coding it. The finished GIF's size is the same either way.
  bool readByOwnCoder = false;
};

// True with `out` the finished GIF, or `in` itself when finishing would not
// make it smaller (and the options change nothing) or the GIF is one the
// finisher leaves (interlaced frames, no frames). False with `error` set when
// giflib cannot read `in`.
bool FinishGif(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const FinishOptions& options,
               std::string& error);

// The runs joined and finished: header, screen, looping block and GIF comment
// from the first run; the global table chosen over every frame of every run;
// a later run's first frame trimmed to what it changes where that is
// lossless. One run is FinishGif. Frames are held a run at a time. False with
// `error` set when a run cannot be read, is one the finisher leaves, or its
// screen differs from the first run's.
bool FinishGifRuns(const std::vector<std::vector<uint8_t>>& runs, std::vector<uint8_t>& out,
                   const FinishOptions& options, std::string& error);
