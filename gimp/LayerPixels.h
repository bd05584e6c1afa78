// The active drawable as the host image that a plug-in reads, and its place
// in the GIMP image.
#pragma once

#include <libgimp/gimp.h>

#include <string>

#include "gimp/LayerFrames.h"
#include "host/call/Effect.h"

// Reads `drawable` of `image` (RGB, RGBA, grey, grey with alpha, indexed, with
// or without alpha) into `picture`; alpha below 128 becomes `placement`'s
// transparent colour. Sets the placement from the layer's offsets and the image
// height. Returns false with `error` set when the drawable cannot be read.
bool ReadLayer(gint32 image, gint32 drawable, HostPicture& picture, HostPlacement& placement, std::string& error);

// `drawable` of `image` as red, green, blue and alpha, with its offsets; with
// `shown`, a layer's opacity and mask (where applied) scale its alpha, as GIMP
// draws the layer alone. False with `error` set when it cannot be read.
bool ReadDrawableRgba(gint32 image, gint32 drawable, LayerPixels& layer, bool shown, std::string& error);
