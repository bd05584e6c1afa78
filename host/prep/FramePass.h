// The first pass over the images, before the animation starts: each image is
// read (and resized) once and kept for the cells (FrameStore.h), compared
// with the one before it (a repeat shows nothing new), and the colours the
// GIF will store are counted: all of frame 1's, and of each later frame
// those in the rectangle where it differs from the one before. From these
// the palette is chosen: none where the colours fit one table; one shared
// palette for every cell where it is as good as the frames' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/prep/FramePrep.h"
#include "host/prep/FrameStore.h"
#include "host/prep/Quality.h"

// Counting stops past this many colours: an animation of so many (a film, a
// photograph) is better served by each frame's own palette.
constexpr size_t kMostCountedColors = size_t(1) << 14;

struct FramePass {
  // The images read, from the first: all of them, unless the colours were
  // too many to count. Then the pass ends at once (the frames' own palettes
  // are chosen) and the rest is read by the cells themselves. Of those read,
  // the first `kept` are kept for the cells (as many as kMostKeptBytes
  // holds); the cells read the others again.
  size_t read = 0, kept = 0;
  std::vector<uint8_t> repeats;    // 1: image i shows what image i - 1 shows (i < read)
  std::vector<ColorCount> counts;  // the colours counted, unless there were too many
  bool tooManyColors = false;
  HostPicture busiest;             // the largest part counted of one frame, to judge a frame's own palette by
  bool busiestHoles = false;
};

// What the kept frames may take of the private folder's disk: 1 GiB, some
// 180 frames of 1920 x 1080 (the cells take each frame away as they cut it).
constexpr uint64_t kMostKeptBytes = uint64_t(1) << 30;

// `depth` images are read at once; `largestPixels` the most pixels an image
// has, which tells how many frames can be kept. With `shared` (--shared-palette), where
// the colours are too many to count, the pictures go into `shared`'s
// histogram instead. `progress` (if set) hears of every image read.
using PassProgress = std::function<void(size_t read, size_t images)>;
bool RunFramePass(const std::vector<std::string>& images, const FramePrep& prep, const FrameStore& store,
                  size_t depth, uint64_t largestPixels, SharedPaletteBuilder* shared, const PassProgress& progress,
                  FramePass& pass, std::string& error);

// Which images after `from` repeat the one before, for the images the pass
// did not keep, without decoding them again: PNGs without alpha compared a
// row at a time (pairs side by side, read whole only when the rows cannot
// tell), other files by their bytes.
bool FindLaterRepeats(const std::vector<std::string>& images, size_t from, const FramePrep& prep, size_t depth,
                      std::vector<uint8_t>& repeats, std::string& error);

// The palette every cell takes, in `prep`: none when the colours fit
// `prep.colorLimit`; with `forced` (--shared-palette) the shared one; else
// the shared one when its error is no worse than a frame's own palette's
// (which then costs a table for every cell). `shared` as RunFramePass had it.
bool ChoosePalette(const FramePass& pass, bool forced, SharedPaletteBuilder* shared, FramePrep& prep,
                   std::string& error);
