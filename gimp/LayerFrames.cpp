/*
 * Builds animation frames by drawing layers one after another on a single canvas. StartCanvas
 * makes it transparent, and each AddLayer call turns it into the next frame, so the caller must
 * copy the pixels before calling again.
 */
#include "gimp/LayerFrames.h"

#include <algorithm>

CanvasFrames StartCanvas(int32_t width, int32_t height) {
  CanvasFrames canvas;
  canvas.width = width, canvas.height = height;
  canvas.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  return canvas;
}

void AddLayer(CanvasFrames& canvas, const LayerPixels& layer, LayerDisposal disposal) {
  if (canvas.clearLast)
    for (int32_t y = canvas.lastY; y < canvas.lastY + canvas.lastH; ++y)
      std::fill_n(canvas.rgba.begin() + (ptrdiff_t(y) * canvas.width + canvas.lastX) * 4, size_t(canvas.lastW) * 4, 0);
  // The layer's part of the canvas.
  const int64_t x0 = std::max<int64_t>(0, layer.x), y0 = std::max<int64_t>(0, layer.y);
  // Summed in 64 bits, so a far offset cannot overflow. A layer 50 wide at x -10 covers columns 0
  // to 39, and reading starts at its column 10.
  const int64_t x1 = std::min<int64_t>(canvas.width, int64_t(layer.x) + layer.width);
  const int64_t y1 = std::min<int64_t>(canvas.height, int64_t(layer.y) + layer.height);
  const bool inside = x0 < x1 && y0 < y1;
  for (int64_t y = y0; inside && y < y1; ++y) {
    const uint8_t* from = layer.rgba.data() + ((y - layer.y) * layer.width + (x0 - layer.x)) * 4;
    uint8_t* to = canvas.rgba.data() + (y * canvas.width + x0) * 4;
    for (int64_t x = x0; x < x1; ++x, from += 4, to += 4)
      if (from[3] >= 128) to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
  }
  canvas.lastX = int32_t(x0), canvas.lastY = int32_t(y0);
  // A layer wholly off the canvas gets size 0, so clearing it later touches nothing.
  canvas.lastW = inside ? int32_t(x1 - x0) : 0, canvas.lastH = inside ? int32_t(y1 - y0) : 0;
  canvas.clearLast = disposal == LayerDisposal::kReplace;
}
