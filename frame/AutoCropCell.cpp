// Trims the border of a full-screen cell that shows the first frame unchanged.
#include "frame/Geometry.h"

namespace {

struct CropView {
  const uint8_t* firstFrame24;
  Screen screen;
  Rect cell;
  const uint8_t* pixels8;
  const ColorTable& table;
  int reservedIndex;

  bool OnScreen(int cx, int cy) const {
    const int64_t sx = int64_t{cell.x} + cx, sy = int64_t{cell.y} + cy;
    return sx >= 0 && sx < screen.width && sy >= 0 && sy < screen.height;
  }

  // Caller has checked that the pixel is on the screen. The reserved index has
  // no colour of its own, so transparent areas always stay inside the cell.
  bool Matches(int cx, int cy) const {
    const int v = pixels8[static_cast<size_t>(cy) * static_cast<size_t>(cell.w) + static_cast<size_t>(cx)];
    if (v == reservedIndex) return false;
    const int64_t sx = int64_t{cell.x} + cx, sy = int64_t{cell.y} + cy;
    const uint8_t* p = firstFrame24 + static_cast<size_t>((sy * screen.width + sx) * 3);
    return TableRed(table, v) == p[0] && TableGreen(table, v) == p[1] && TableBlue(table, v) == p[2];
  }
};

// One side: counts lines from the border inwards while every on-screen pixel
// matches. A line with no pixel on the screen is counted and ends the scan.
// `pixelAt(line, i)` gives the cell coordinates of pixel i of line `line`.
template <typename PixelAt>
int ScanSide(const CropView& v, int lines, int length, PixelAt pixelAt) {
  int in = 0;
  while (in < lines) {
    bool anyOnScreen = false;
    for (int i = 0; i < length; ++i) {
      const auto [cx, cy] = pixelAt(in, i);
      if (!v.OnScreen(cx, cy)) continue;
      anyOnScreen = true;
      if (!v.Matches(cx, cy)) return in;
    }
    ++in;
    if (!anyOnScreen) break;
  }
  return in;
}

struct XY {
  int x, y;
};

}  // namespace

void AutoCropCell(const uint8_t* firstFrame24, Screen screen, Rect& cell, std::vector<uint8_t>& pixels8,
                  const ColorTable& colorTable, int reservedIndex, const Rect& repaint) {
  const int cw = cell.w, ch = cell.h;
  const Rect whole{0, 0, cw, ch};  // the cell in its own coordinates
  // A cell that shows nothing can neither differ nor repaint; its position may
  // be anywhere, so no sum with it is made.
  if (Intersect(cell, screen.Area()).Empty()) {
    cell.w = 0;
    cell.h = 0;
    pixels8.clear();
    pixels8.shrink_to_fit();
    return;
  }

  const CropView v{firstFrame24, screen, cell, pixels8.data(), colorTable, reservedIndex};
  // Each side scans the whole cell as handed in, independently of the others.
  const int leftIn = ScanSide(v, cw, ch, [](int in, int i) { return XY{in, i}; });
  const int rightIn = ScanSide(v, cw, ch, [cw](int in, int i) { return XY{cw - 1 - in, i}; });
  const int topIn = ScanSide(v, ch, cw, [](int in, int i) { return XY{i, in}; });
  const int bottomIn = ScanSide(v, ch, cw, [ch](int in, int i) { return XY{i, ch - 1 - in}; });

  // What differs, grown by what the viewer may show changed, both in cell
  // coordinates. Where the part that differs already holds the rest, it stays
  // exactly as it was.
  const Rect differs{leftIn, topIn, cw - leftIn - rightIn, ch - topIn - bottomIn};
  const Rect kept = BoundingBox(differs, ShiftedInto(repaint, -int64_t{cell.x}, -int64_t{cell.y}, whole));

  // The cell has a pixel on the screen, so the kept corner is within the
  // screen's reach (at most one line past it) and the sum fits.
  if (kept.Empty()) {
    cell = Rect{static_cast<int32_t>(int64_t{cell.x} + leftIn), static_cast<int32_t>(int64_t{cell.y} + topIn),
                differs.w, differs.h};
    pixels8.clear();
    pixels8.shrink_to_fit();
    return;
  }
  cell = Rect{static_cast<int32_t>(int64_t{cell.x} + kept.x), static_cast<int32_t>(int64_t{cell.y} + kept.y), kept.w,
              kept.h};
  if (kept == whole) return;  // nothing trimmed: the image is its own crop
  pixels8 = CropImage8(pixels8.data(), cw, kept.x, kept.y, kept.x + kept.w - 1, kept.y + kept.h - 1);
}
