#include "host/prep/Optimize.h"

#include <algorithm>

#include "host/readers/TransparentColor.h"

namespace {

// Pixel (px, py) of the picture, counted from its top row: blue, green, red.
const uint8_t* PixelAt(const HostPicture& picture, int32_t px, int32_t py) {
  return picture.pixels.data() + (size_t(picture.height - 1 - py) * size_t(picture.width) + size_t(px)) * 3;
}

bool IsHole(const PlacedPicture& frame, const uint8_t* p) {
  const uint8_t* c = frame.picture->transparentColor;
  return frame.holes && p[2] == c[0] && p[1] == c[1] && p[0] == c[2];
}

// The picture's pixels that lie on the screen, as a range of screen points.
ScreenRect OnScreen(const ViewerScreen& screen, const PlacedPicture& frame) {
  int64_t x0 = std::max<int64_t>(0, frame.x), y0 = std::max<int64_t>(0, frame.y);
  int64_t x1 = std::min<int64_t>(screen.width, int64_t(frame.x) + frame.picture->width);
  int64_t y1 = std::min<int64_t>(screen.height, int64_t(frame.y) + frame.picture->height);
  if (x1 <= x0 || y1 <= y0) return ScreenRect{};
  return ScreenRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// True when drawing pixel `p` at screen point i changes what is shown.
bool Changes(const ViewerScreen& screen, const PlacedPicture& frame, size_t i, const uint8_t* p) {
  if (IsHole(frame, p)) return false;
  const uint8_t* s = screen.rgb.data() + 3 * i;
  return !screen.drawn[i] || s[0] != p[2] || s[1] != p[1] || s[2] != p[0];
}

}  // namespace

ViewerScreen StartViewerScreen(const PlacedPicture& frame1) {
  ViewerScreen screen;
  screen.width = frame1.picture->width;
  screen.height = frame1.picture->height;
  screen.rgb.assign(size_t(screen.width) * size_t(screen.height) * 3, 0);
  screen.drawn.assign(size_t(screen.width) * size_t(screen.height), 0);
  PlacedPicture at0 = frame1;
  at0.x = at0.y = 0;
  DrawOnScreen(screen, at0);
  return screen;
}

ScreenRect ChangedRect(const ViewerScreen& screen, const PlacedPicture& frame) {
  const ScreenRect area = OnScreen(screen, frame);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t sy = area.y; sy < area.y + area.height; ++sy) {
    for (int32_t sx = area.x; sx < area.x + area.width; ++sx) {
      const uint8_t* p = PixelAt(*frame.picture, sx - frame.x, sy - frame.y);
      if (!Changes(screen, frame, size_t(sy) * size_t(screen.width) + size_t(sx), p)) continue;
      x0 = std::min(x0, sx);
      x1 = std::max(x1, sx);
      y0 = std::min(y0, sy);
      y1 = std::max(y1, sy);
    }
  }
  if (x1 < 0) return ScreenRect{};
  return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

HostPicture ChangedCell(const ViewerScreen& screen, const PlacedPicture& frame, const ScreenRect& rect) {
  HostPicture cell;
  cell.width = rect.width;
  cell.height = rect.height;
  cell.pixels.resize(size_t(rect.width) * size_t(rect.height) * 3);
  std::vector<uint8_t> keep(size_t(rect.width) * size_t(rect.height));
  // The transparent colour: the frame's own unless a kept pixel has it.
  for (int i = 0; i < 3; ++i) cell.transparentColor[i] = frame.picture->transparentColor[i];
  const uint8_t* own = cell.transparentColor;
  bool ownKept = false;
  for (int32_t cy = 0; cy < rect.height; ++cy) {
    uint8_t* row = cell.pixels.data() + size_t(rect.height - 1 - cy) * size_t(rect.width) * 3;
    const int32_t sy = rect.y + cy;
    // A row of the cell is a run of the picture's row.
    const uint8_t* from = PixelAt(*frame.picture, rect.x - frame.x, sy - frame.y);
    std::copy_n(from, size_t(rect.width) * 3, row);
    uint8_t* keepRow = keep.data() + size_t(cy) * size_t(rect.width);
    const size_t screenRow = size_t(sy) * size_t(screen.width) + size_t(rect.x);
    for (int32_t cx = 0; cx < rect.width; ++cx) {
      const uint8_t* p = from + 3 * size_t(cx);
      const bool changes = Changes(screen, frame, screenRow + size_t(cx), p);
      keepRow[cx] = changes;
      ownKept = ownKept || (changes && p[2] == own[0] && p[1] == own[1] && p[0] == own[2]);
    }
  }
  if (ownKept) {
    std::vector<uint8_t> kept(keep.size() * 4);
    for (int32_t cy = 0; cy < rect.height; ++cy)
      for (int32_t cx = 0; cx < rect.width; ++cx) {
        const size_t i = size_t(cy) * size_t(rect.width) + size_t(cx);
        const uint8_t* p = cell.pixels.data() + (size_t(rect.height - 1 - cy) * size_t(rect.width) + size_t(cx)) * 3;
        uint8_t* q = kept.data() + 4 * i;
        q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = keep[i] ? 255 : 0;
      }
    PickTransparentColor(kept.data(), keep.size(), 4, cell.transparentColor);
  }
  for (int32_t cy = 0; cy < rect.height; ++cy)
    for (int32_t cx = 0; cx < rect.width; ++cx) {
      if (keep[size_t(cy) * size_t(rect.width) + size_t(cx)]) continue;
      cell.hasHoles = true;
      uint8_t* p = cell.pixels.data() + (size_t(rect.height - 1 - cy) * size_t(rect.width) + size_t(cx)) * 3;
      p[0] = cell.transparentColor[2];
      p[1] = cell.transparentColor[1];
      p[2] = cell.transparentColor[0];
    }
  return cell;
}

void DrawOnScreen(ViewerScreen& screen, const PlacedPicture& frame) {
  const ScreenRect area = OnScreen(screen, frame);
  for (int32_t sy = area.y; sy < area.y + area.height; ++sy) {
    const uint8_t* from = PixelAt(*frame.picture, area.x - frame.x, sy - frame.y);
    const size_t first = size_t(sy) * size_t(screen.width) + size_t(area.x);
    uint8_t* rgb = screen.rgb.data() + 3 * first;
    uint8_t* drawn = screen.drawn.data() + first;
    for (int32_t k = 0; k < area.width; ++k) {
      const uint8_t* p = from + 3 * size_t(k);
      if (IsHole(frame, p)) continue;
      rgb[3 * k] = p[2];
      rgb[3 * k + 1] = p[1];
      rgb[3 * k + 2] = p[0];
      drawn[k] = 1;
    }
  }
}
