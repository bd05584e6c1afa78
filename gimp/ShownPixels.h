// What GIMP shows, as the host image a plug-in reads: Add Still takes the
// canvas (the visible layers composited at the canvas size), Add Motion the
// active layer with its opacity and mask applied, at its offsets.
#pragma once

#include <libgimp/gimp.h>

#include <string>

#include "host/call/Effect.h"

// The canvas of `image`, placed at 0, 0. False with `error` set when it
// cannot be read.
bool ReadCanvas(gint32 image, HostPicture& picture, HostPlacement& placement, std::string& error);

// The layer `drawable` as GIMP shows it, placed at its offsets; a drawable
// that is no layer (a mask, a channel) is read as it is. False with `error`
// set for a hidden layer or one that cannot be read.
bool ReadShownLayer(gint32 image, gint32 drawable, HostPicture& picture, HostPlacement& placement, std::string& error);

// "Layer "NAME"": how the bridge names a drawable in a message.
std::string LayerName(gint32 drawable);
