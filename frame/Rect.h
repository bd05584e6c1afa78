// Places on the logical screen: a cell's rectangle and the screen it shows on.
// Positions and sizes are 32-bit; every sum of them is made in 64 bits, so a
// far-off position can never wrap.
#pragma once

#include <cstdint>

// Pixels x..x + w - 1 by y..y + h - 1; empty when w or h is 0 or less.
struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
  int64_t Right() const { return int64_t{x} + w; }   // one past the last column
  int64_t Bottom() const { return int64_t{y} + h; }  // one past the last row
};

// The logical screen: frame 1's size, (0, 0) its top-left corner.
struct Screen {
  int32_t width = 0, height = 0;

  Rect Area() const { return Rect{0, 0, width, height}; }
};

inline bool operator==(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The part of `a` inside `b`; an empty Rect when they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);

// The smallest rectangle holding both; an empty one adds nothing. Both lie on
// one screen (or in one cell), so the result fits.
Rect BoundingBox(const Rect& a, const Rect& b);

// `r` moved by (dx, dy) and cut to `within`; the move is made in 64 bits.
Rect ShiftedInto(const Rect& r, int64_t dx, int64_t dy, const Rect& within);
