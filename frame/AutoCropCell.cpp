// Trims the border of a full-screen cell that shows the first frame unchanged.
#include "frame/Geometry.h"

namespace {

struct CropView {
  const uint8_t* firstFrame24;
  int64_t x, y, W, H;
  int w, h;
  const uint8_t* pixels8;
  const ColorTable& table;
  int reservedIndex;

  bool OnScreen(int cx, int cy) const {
    const int64_t sx = x + cx, sy = y + cy;
    return sx >= 0 && sx < W && sy >= 0 && sy < H;
  }

  // Caller has checked that the pixel is on the screen. The reserved index has
  // no colour of its own, so transparent areas always stay inside the cell.
  bool Matches(int cx, int cy) const {
    const int v = pixels8[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)];
    if (v == reservedIndex) return false;
    const uint8_t* p = firstFrame24 + static_cast<size_t>(((y + cy) * W + (x + cx)) * 3);
    return table[static_cast<size_t>(v)] == p[0] && table[256 + static_cast<size_t>(v)] == p[1] &&
           table[512 + static_cast<size_t>(v)] == p[2];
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

void AutoCropCell(const uint8_t* firstFrame24, int& x, int& y, int W, int H, int& w, int& h,
                  std::vector<uint8_t>& pixels8, const ColorTable& colorTable, int reservedIndex,
                  const Rect& repaint) {
  const int cw = w, ch = h;
  const Rect whole{0, 0, cw, ch};  // the cell in its own coordinates
  // A cell that shows nothing can neither differ nor repaint; its position may
  // be anywhere, so no sum with it is made.
  if (Intersect(Rect{x, y, cw, ch}, Screen{W, H}.Area()).Empty()) {
    w = 0;
    h = 0;
    pixels8.clear();
    pixels8.shrink_to_fit();
    return;
  }

  const CropView v{firstFrame24, x, y, W, H, w, h, pixels8.data(), colorTable, reservedIndex};
  // Each side scans the whole cell as handed in, independently of the others.
  const int leftIn = ScanSide(v, cw, ch, [](int in, int i) { return XY{in, i}; });
  const int rightIn = ScanSide(v, cw, ch, [cw](int in, int i) { return XY{cw - 1 - in, i}; });
  const int topIn = ScanSide(v, ch, cw, [](int in, int i) { return XY{i, in}; });
  const int bottomIn = ScanSide(v, ch, cw, [ch](int in, int i) { return XY{i, ch - 1 - in}; });

  // What differs, grown by what the viewer may show changed, both in cell
  // coordinates. Where the part that differs already holds the rest, it stays
  // exactly as it was.
  const Rect differs{leftIn, topIn, cw - leftIn - rightIn, ch - topIn - bottomIn};
  const Rect kept = BoundingBox(differs, ShiftedInto(repaint, -int64_t{x}, -int64_t{y}, whole));

  // The cell has a pixel on the screen, so the kept corner is within the
  // screen's reach (at most one line past it) and the sum fits.
  if (kept.Empty()) {
    x = static_cast<int>(int64_t{x} + leftIn);
    y = static_cast<int>(int64_t{y} + topIn);
    w = differs.w;
    h = differs.h;
    pixels8.clear();
    pixels8.shrink_to_fit();
    return;
  }
  x = static_cast<int>(int64_t{x} + kept.x);
  y = static_cast<int>(int64_t{y} + kept.y);
  w = kept.w;
  h = kept.h;
  if (kept == whole) return;  // nothing trimmed: the image is its own crop
  pixels8 = CropImage8(pixels8.data(), cw, kept.x, kept.y, kept.x + kept.w - 1, kept.y + kept.h - 1);
}
