// --optimize: the host keeps the picture a viewer shows (each frame drawn over
// the ones before it, which stay: disposal "none"), compares every frame with
// it and hands the plug-in only the rectangle that changed, with the pixels in
// it that change nothing made transparent.
#pragma once

#include <cstdint>
#include <vector>

#include "host/readers/ImageFile.h"

// What a viewer shows on the logical screen: red, green, blue, top row first,
// and whether each pixel has been drawn at all (a hole of frame 1 shows the
// background until a later frame covers it).
struct ViewerScreen {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> drawn;
};

// A picture placed on the screen at (x, y), as the plug-in stores it: its
// holes (pixels of its transparent colour, when `holes` is set) show what is
// below them.
struct PlacedPicture {
  const HostPicture* picture = nullptr;
  int32_t x = 0, y = 0;
  bool holes = false;
};

struct ScreenRect {
  int32_t x = 0, y = 0, width = 0, height = 0;  // width 0: nothing
};

// The screen after frame 1, which covers it from (0, 0).
ViewerScreen StartViewerScreen(const PlacedPicture& frame1);

// The smallest rectangle (on the screen) of pixels that `frame` changes.
ScreenRect ChangedRect(const ViewerScreen& screen, const PlacedPicture& frame);

// The part of `frame` inside `rect`, as a picture of its own (bottom row
// first). Its pixels that change nothing, and its holes, get a colour that no
// pixel kept in the cell has; that colour is the cell's transparent colour.
HostPicture ChangedCell(const ViewerScreen& screen, const PlacedPicture& frame, const ScreenRect& rect);

// Draws `frame` on the screen, as the viewer does.
void DrawOnScreen(ViewerScreen& screen, const PlacedPicture& frame);
