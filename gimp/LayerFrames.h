// GIMP's layers as the frames of a GIF, bottom layer first, each the whole
// canvas as a viewer shows it: a layer is drawn over the frame before
// ("combine"), or over it with the layer before cleared ("replace": the GIF
// disposal GIMP's own export writes for that tag). A pixel is shown when its
// alpha, with the layer's opacity and mask, is at least half.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gimp/LayerTags.h"
#include "host/call/PixelBuffers.h"

// One layer's pixels as GIMP shows it alone (opacity and mask applied), at
// its offsets on the canvas (which may lie partly or wholly outside it).
struct LayerPixels {
  int32_t x = 0, y = 0, width = 0, height = 0;
  RgbaTopDown rgba;
};

// The frame being built: the canvas, and the layer drawn last.
struct CanvasFrames {
  int32_t width = 0, height = 0;
  RgbaTopDown rgba;  // alpha 0 or 255
  int32_t lastX = 0, lastY = 0, lastW = 0, lastH = 0;  // the last layer's part of the canvas
  bool clearLast = false;  // the last layer was "replace": the next frame starts without it
};

CanvasFrames StartCanvas(int32_t width, int32_t height);
// The next frame: the last layer cleared if it was "replace", then `layer`
// drawn; `disposal` is how this layer goes when the next one comes.
void AddLayer(CanvasFrames& canvas, const LayerPixels& layer, LayerDisposal disposal);
