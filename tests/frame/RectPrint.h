// Rectangles in test messages as (x,y wxh); found by the test framework's
// printer through the argument's namespace.
#pragma once

#include <ostream>

#include "frame/Rect.h"

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}
