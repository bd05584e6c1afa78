// Pixels that show what is already on the screen may be transparent instead:
// the viewer shows the same either way, and a run of transparent pixels
// codes shorter than the same run broken by a few pixels of the colours
// under it. Only opaque pixels are made transparent, never the other way, so
// a frame never uses a colour it did not use before.
#pragma once

#include "host/finish/GifRecords.h"
#include "host/finish/ShownScreen.h"

// Makes transparent each opaque pixel of `f` that shows what `before` (the
// screen it is painted over) shows and follows a transparent pixel, in the
// order the pixels are coded. Nothing for a frame without a transparent index.
void LengthenTransparentRuns(GifRecordFrame& f, const ShownScreen& before);
