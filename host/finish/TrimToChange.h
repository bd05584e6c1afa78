// A later run's first frame repeats, on the whole screen, most of what is
// already shown. Where that is so it is rewritten as the box of the pixels
// that change, the unchanged ones in it transparent when that codes smaller;
// what a viewer shows stays the same.
#pragma once

#include "host/finish/GifRecords.h"
#include "host/finish/ShownScreen.h"

// Trims `f`, to be painted over `shown`, when the frame before left the screen
// as it was (disposal unspecified or none), `f` does so too, lies on the
// screen, and is opaque wherever `shown` has a pixel (a transparent pixel
// there would let the old one through, which the box cannot tell). True when
// `f` was rewritten.
bool TrimToChange(GifRecordFrame& f, const ShownScreen& shown);
