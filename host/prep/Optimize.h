// The maker's cells: the host keeps the picture a viewer shows (each frame drawn over
// the ones before it, which stay: disposal "none"), compares every frame with
// it and hands the plug-in only the rectangle that changed, with the pixels in
// it that change nothing made transparent.
#pragma once

#include <cstdint>
#include <vector>

#include "host/call/PixelBits.h"
#include "host/readers/ImageFile.h"

// What a viewer shows on the logical screen: red, green, blue, top row first,
// and whether each pixel has been drawn at all (a hole of frame 1 shows the
// background until a later frame covers it), a bit a pixel.
struct ViewerScreen {
  int32_t width = 0, height = 0;
  RgbTopDown rgb;
  PixelBits drawn;
};

// Whether screen point i (y * width + x) has been drawn.
inline bool Drawn(const ViewerScreen& screen, size_t i) { return BitAt(screen.drawn, i); }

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

// The smallest rectangle (on the screen) of pixels that `frame` changes, and
// in `changed` which of the rectangle's pixels it changes (a bit each, top
// row first).
ScreenRect ChangedRect(const ViewerScreen& screen, const PlacedPicture& frame, PixelBits& changed);

// The part of `frame` inside `rect`, whose changed pixels ChangedRect gave:
// the frame itself, cut in place. Its holes get a colour that no changed pixel
// has, the cell's transparent colour; so do its pixels that change nothing,
// unless `keepUnchanged` is set: then they keep their colour (the cell's
// context, which its colour reduction sees). `at` tells where the frame is
// and whether it has holes; its picture is not used.
HostPicture ChangedCell(HostPicture frame, const PlacedPicture& at, const PixelBits& changed, const ScreenRect& rect,
                        bool keepUnchanged);

// Turns a context that ChangedCell gave into its cell: the pixels that change
// nothing take the transparent colour.
void MakeUnchangedHoles(HostPicture& context, const PixelBits& changed);

// The smallest rectangle around the pixels where `frame` is transparent and
// the screen shows something: drawn over it, the viewer would keep what is
// there, not show the frame's transparency. Width 0 when there are none.
ScreenRect HolesOverShown(const ViewerScreen& screen, const PlacedPicture& frame);

// The part of the screen that `frame` lies on.
ScreenRect FrameArea(const ViewerScreen& screen, const PlacedPicture& frame);

// The smallest rectangle holding both (either may be empty), and the part
// of `a` inside `b`.
ScreenRect Union(const ScreenRect& a, const ScreenRect& b);
ScreenRect Intersection(const ScreenRect& a, const ScreenRect& b);

// ChangedRect's bits of `from` for the larger rectangle `to`, which holds it.
PixelBits GrowChanged(const PixelBits& changed, const ScreenRect& from, const ScreenRect& to);

// Nothing drawn in `rect` (or on the whole screen): what a viewer shows after
// a frame there disposed to the background.
void ClearRect(ViewerScreen& screen, const ScreenRect& rect);
void ClearScreen(ViewerScreen& screen);

// Draws `frame` on the screen, as the viewer does.
void DrawOnScreen(ViewerScreen& screen, const PlacedPicture& frame);

// Cuts `picture` to its part `part` (from its top row) in place, giving its
// memory back when the part is at most half of it.
void CutPicture(HostPicture& picture, const ScreenRect& part);
