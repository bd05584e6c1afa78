// Rectangle arithmetic, in 64 bits.
#include "frame/Rect.h"

#include <algorithm>

namespace {

// A rectangle by its edges, wide enough for any sum of 32-bit positions and sizes.
struct Edges {
  int64_t left, top, right, bottom;
};

Edges EdgesOf(const Rect& r) { return {r.x, r.y, r.Right(), r.Bottom()}; }

Edges Overlap(const Edges& a, const Edges& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Callers pass edges whose rectangle lies inside a 32-bit one, so the cast holds.
Rect RectOf(const Edges& e) {
  if (e.right <= e.left || e.bottom <= e.top) return Rect{};
  return Rect{static_cast<int32_t>(e.left), static_cast<int32_t>(e.top), static_cast<int32_t>(e.right - e.left),
              static_cast<int32_t>(e.bottom - e.top)};
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
  if (a.Empty() || b.Empty()) return Rect{};
  return RectOf(Overlap(EdgesOf(a), EdgesOf(b)));
}

Rect BoundingBox(const Rect& a, const Rect& b) {
  if (a.Empty()) return b.Empty() ? Rect{} : b;
  if (b.Empty()) return a;
  const Edges ea = EdgesOf(a), eb = EdgesOf(b);
  return RectOf({std::min(ea.left, eb.left), std::min(ea.top, eb.top), std::max(ea.right, eb.right),
                 std::max(ea.bottom, eb.bottom)});
}

Rect ShiftedInto(const Rect& r, int64_t dx, int64_t dy, const Rect& within) {
  if (r.Empty() || within.Empty()) return Rect{};
  const Edges moved{r.x + dx, r.y + dy, r.Right() + dx, r.Bottom() + dy};
  return RectOf(Overlap(moved, EdgesOf(within)));
}
