// Pixels that show what is already on the screen may be transparent instead,
// and transparent ones over a colour may be that colour: the viewer shows the
// same either way, and runs of one index code shorter than runs broken by a
// few pixels of the colours under them. A transparent pixel only takes a
// colour the frame uses already, so a frame never needs a colour it did not
// use before.
#pragma once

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

// The way that codes the frame smaller on a table of its own (the first on a
// tie). A frame of a photograph or a film (more than 2^18 pixels) is left as
// it is: few of its pixels show what was there, and its data can then be
// written again as it was read.
TransparentRuns SmallerWay(const GifRecordFrame& f, const ShownScreen& before);
