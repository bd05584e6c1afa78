// Pixels that show what is already on the screen may be transparent instead,
// and transparent ones over a colour may be that colour: the viewer shows the
// same either way, and runs of one index code shorter than runs broken by a
// few pixels of the colours under them. A transparent pixel only takes a
// colour the frame uses already, so a frame never needs a colour it did not
// use before.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/finish/GifRecords.h"
#include "host/finish/ShownScreen.h"

enum class TransparentRuns {
  kNone,              // the pixels as they are
  kAfterTransparent,  // a pixel that shows what is there, after a transparent one
  kEverywhere,        // every pixel that shows what is there
  kRuns,              // each pixel that may be either as the pixel before it, transparent or a colour it uses
};

// The frame with its pixels made transparent the `way` says, over `before`
// (the screen it is painted over). A frame without a transparent index is
// left as it is.
void MakeTransparentRuns(GifRecordFrame& f, const ShownScreen& before, TransparentRuns way);

// A 640 x 400 frame is made transparent where it shows what is there, a 640 x 480 one not.
constexpr size_t kMostPixelsCodedTwice = size_t(1) << 18;

// The way that codes the frame smaller on a table of its own (the first on a
// tie). A frame of a photograph or a film (more than 2^18 pixels) is left as
// it is: few of its pixels show what was there, and its data can then be
// written again as it was read.
TransparentRuns SmallerWay(const GifRecordFrame& f, const ShownScreen& before);

// The frames of a run, in order, painted over `screen` (which they leave as
// a viewer would): each frame's way taken from `ways` (entry `first` on),
// chosen by SmallerWay where `ways` has none for it yet, and made. The
// screen under each frame is taken in turn, then the frames are worked on
// side by side through `forEach` (one after the other when it is empty), a
// few at a time. Without `screenAfter` (no frame is painted over what these
// leave) the frames after the last that needs the screen are not painted.
void MakeTransparentRunsOf(std::vector<GifRecordFrame>& frames, ShownScreen& screen,
                           std::vector<TransparentRuns>& ways, size_t first, bool screenAfter,
                           const std::function<void(size_t, const std::function<void(size_t)>&)>& forEach);
