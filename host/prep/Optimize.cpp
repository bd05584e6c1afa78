/*
 * Finds what a frame changes on the screen a viewer shows, and cuts the frame down to that. The
 * screen holds red, green, blue from the top row and a bit for each pixel that says whether it is
 * drawn; pictures hold blue, green, red from the bottom row. ChangedRect gives a rectangle and one
 * bit per pixel of it, ChangedCell turns these into a smaller picture with holes, and DrawOnScreen
 * brings the screen up to date. A frame has to be compared before it is drawn, or nothing would
 * seem to change.
 */
#include "host/prep/Optimize.h"

#include <algorithm>
#include <cstring>

#include "host/readers/TransparentColor.h"

namespace {

// Pixel (px, py) of the picture, counted from its top row: blue, green, red.
const uint8_t* PixelAt(const HostPicture& picture, int32_t px, int32_t py) {
  // The rows are flipped here: in a picture 4 high, py 0 is the buffer's row 3. Rows follow each
  // other without padding.
  return picture.pixels.data() + (size_t(picture.height - 1 - py) * size_t(picture.width) + size_t(px)) * 3;
}
uint8_t* PixelAt(HostPicture& picture, int32_t px, int32_t py) {
  return picture.pixels.data() + (size_t(picture.height - 1 - py) * size_t(picture.width) + size_t(px)) * 3;
}

// Without `holes` a pixel of the transparent colour is an ordinary drawn pixel.
bool IsHole(const PlacedPicture& frame, const uint8_t* p) {
  const uint8_t* c = frame.picture->transparentColor;
  return frame.holes && p[2] == c[0] && p[1] == c[1] && p[0] == c[2];
}

// Without early exits, which cost more than the compares in pixel loops.
bool IsColor(const uint8_t* bgr, const uint8_t rgb[3]) {
  return (bgr[2] == rgb[0]) & (bgr[1] == rgb[1]) & (bgr[0] == rgb[2]);
}

void Paint(uint8_t* bgr, const uint8_t rgb[3]) {
  bgr[0] = rgb[2];
  bgr[1] = rgb[1];
  bgr[2] = rgb[0];
}

// The picture's pixels that lie on the screen, as a range of screen points.
ScreenRect OnScreen(const ViewerScreen& screen, const PlacedPicture& frame) {
  // Worked out in 64 bits, so that position plus size cannot overflow. On a screen 100 wide, a
  // frame 50 wide at x = -10 covers the points 0 to 39.
  int64_t x0 = std::max<int64_t>(0, frame.x), y0 = std::max<int64_t>(0, frame.y);
  int64_t x1 = std::min<int64_t>(screen.width, int64_t(frame.x) + frame.picture->width);
  int64_t y1 = std::min<int64_t>(screen.height, int64_t(frame.y) + frame.picture->height);
  if (x1 <= x0 || y1 <= y0) return ScreenRect{};
  return ScreenRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// Which pixels of a row of `frame` (from `p`, `count` of them, from screen
// point i on) change what is shown, a byte each: 1 where the pixel is drawn
// and not what the screen shows there, or the screen there is not drawn yet.
void RowChanges(const ViewerScreen& screen, const PlacedPicture& frame, size_t i, const uint8_t* p, size_t count,
                uint8_t* changes) {
  const uint8_t* s = screen.rgb.data() + 3 * i;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* q = p + 3 * k;
    changes[k] = uint8_t((s[3 * k] != q[2]) | (s[3 * k + 1] != q[1]) | (s[3 * k + 2] != q[0]));
  }
  // An undrawn point counts as changed even when its stored colour matches: a new screen is filled
  // with zeros, and a black pixel would otherwise be missed.
  if (!AllSet(screen.drawn, i, count))
    for (size_t k = 0; k < count; ++k) changes[k] = uint8_t(changes[k] | !Drawn(screen, i + k));
  // This comes last because a hole changes nothing, not even over an undrawn point.
  if (frame.holes) {
    const uint8_t* c = frame.picture->transparentColor;
    const uint8_t hole[3] = {c[0], c[1], c[2]};
    for (size_t k = 0; k < count; ++k) changes[k] = uint8_t(changes[k] & !IsColor(p + 3 * k, hole));
  }
}

}  // namespace

ViewerScreen StartViewerScreen(const PlacedPicture& frame1) {
  ViewerScreen screen;
  screen.width = frame1.picture->width;
  screen.height = frame1.picture->height;
  screen.rgb.assign(size_t(screen.width) * size_t(screen.height) * 3, 0);
  screen.drawn = ClearBits(size_t(screen.width) * size_t(screen.height));
  // The screen is as large as frame 1, so the frame is drawn at the corner whatever its own place
  // is.
  PlacedPicture at0 = frame1;
  at0.x = at0.y = 0;
  DrawOnScreen(screen, at0);
  return screen;
}

// The smallest rectangle around the frame's holes that lie over drawn points, in screen
// coordinates. Holes over undrawn points do not count.
ScreenRect HolesOverShown(const ViewerScreen& screen, const PlacedPicture& frame) {
  if (!frame.holes) return ScreenRect{};
  const ScreenRect area = OnScreen(screen, frame);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t sy = area.y; sy < area.y + area.height; ++sy) {
    const uint8_t* row = PixelAt(*frame.picture, area.x - frame.x, sy - frame.y);
    const size_t screenRow = size_t(sy) * size_t(screen.width) + size_t(area.x);
    for (int32_t k = 0; k < area.width; ++k) {
      if (!IsHole(frame, row + 3 * size_t(k)) || !Drawn(screen, screenRow + size_t(k))) continue;
      x0 = std::min(x0, area.x + k), x1 = std::max(x1, area.x + k);
      y0 = std::min(y0, sy), y1 = std::max(y1, sy);
    }
  }
  // Screen points are never negative, so x1 is still -1 only when no such hole was found.
  if (x1 < 0) return ScreenRect{};
  return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

ScreenRect FrameArea(const ViewerScreen& screen, const PlacedPicture& frame) { return OnScreen(screen, frame); }

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  // An empty rectangle must not take part, or its corner would stretch the result: nothing at (0,
  // 0) joined with a 2 by 2 at (5, 5) stays that 2 by 2.
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

ScreenRect Intersection(const ScreenRect& a, const ScreenRect& b) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that only touch share no pixel: one that ends at x = 5 and one that starts there
  // give x1 == x0.
  if (x1 <= x0 || y1 <= y0) return ScreenRect{};
  return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

// Lays the bits of `from` out again for the larger `to`; the points added are unchanged. `to` must
// contain `from`, as the offsets are turned into size_t. With `from` at (3, 2) and `to` at (1, 1),
// 10 wide, the first row starts at bit 1 * 10 + 2 = 12.
PixelBits GrowChanged(const PixelBits& changed, const ScreenRect& from, const ScreenRect& to) {
  PixelBits grown = ClearBits(size_t(to.width) * size_t(to.height));
  for (int32_t y = 0; y < from.height && from.width > 0; ++y)
    CopyBits(changed, size_t(y) * size_t(from.width), grown,
             size_t(from.y - to.y + y) * size_t(to.width) + size_t(from.x - to.x), size_t(from.width));
  return grown;
}

// `rect` must lie on the screen. The colours stay in place, but RowChanges no longer relies on
// them once the bit is cleared.
void ClearRect(ViewerScreen& screen, const ScreenRect& rect) {
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
    for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
      const size_t i = size_t(y) * size_t(screen.width) + size_t(x);
      // 64 points to a word: point 70 is bit 6 of word 1.
      screen.drawn.words[i >> 6] &= ~(uint64_t(1) << (i & 63));
    }
}

void ClearScreen(ViewerScreen& screen) { screen.drawn = ClearBits(size_t(screen.width) * size_t(screen.height)); }

ScreenRect ChangedRect(const ViewerScreen& screen, const PlacedPicture& frame, PixelBits& changed) {
  const ScreenRect area = OnScreen(screen, frame);
  // Which pixels change is found for the whole part on the screen, then cut
  // to the rectangle once it is known.
  PixelBits inArea = ClearBits(size_t(area.width) * size_t(area.height));
  // One row of flags, used again for each row; RowChanges writes every entry anew.
  std::vector<uint8_t> changes(size_t(area.width));
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t sy = area.y; sy < area.y + area.height; ++sy) {
    const uint8_t* row = PixelAt(*frame.picture, area.x - frame.x, sy - frame.y);
    const size_t screenRow = size_t(sy) * size_t(screen.width) + size_t(area.x);
    const size_t areaRow = size_t(sy - area.y) * size_t(area.width);
    RowChanges(screen, frame, screenRow, row, changes.size(), changes.data());
    const auto first = std::find(changes.begin(), changes.end(), 1);
    if (first == changes.end()) continue;
    // base() of a reverse iterator points one past the element found, hence the - 1. With flags 0
    // 1 0 1 0, first is at 1 and last at 3. The search cannot fail, as `first` was found.
    const auto last = std::find(changes.rbegin(), changes.rend(), 1).base() - 1;
    const int32_t k0 = int32_t(first - changes.begin()), k1 = int32_t(last - changes.begin());
    SetFlaggedBits(inArea, areaRow + size_t(k0), changes.data() + k0, size_t(k1 - k0 + 1));
    x0 = std::min(x0, area.x + k0);
    x1 = std::max(x1, area.x + k1);
    y0 = std::min(y0, sy);
    y1 = std::max(y1, sy);
  }
  // Emptied first, so that a frame that changes nothing leaves no bits of an earlier call.
  changed = PixelBits{};
  if (x1 < 0) return ScreenRect{};
  const ScreenRect rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  if (rect.x == area.x && rect.y == area.y && rect.width == area.width && rect.height == area.height) {
    changed = std::move(inArea);
    return rect;
  }
  // The bits have to be copied row by row because a row is now rect.width bits long instead of
  // area.width.
  changed = ClearBits(size_t(rect.width) * size_t(rect.height));
  for (int32_t y = 0; y < rect.height; ++y) {
    const size_t from = size_t(rect.y - area.y + y) * size_t(area.width) + size_t(rect.x - area.x);
    CopyBits(inArea, from, changed, size_t(y) * size_t(rect.width), size_t(rect.width));
  }
  return rect;
}

// Takes the frame by value and cuts it in place, so a caller can move it in. Of `at` only the
// place and `holes` are read, not its picture pointer. `changed` must have the row length of
// `rect`, as ChangedRect returns it.
HostPicture ChangedCell(HostPicture frame, const PlacedPicture& at, const PixelBits& changed, const ScreenRect& rect,
                        bool keepUnchanged) {
  // The frame's own transparent colour, which its holes have, is the cell's
  // unless a changed pixel has it.
  uint8_t own[3];
  // A copy, because the cell's transparent colour may be replaced below while the old holes still
  // have this one.
  std::copy_n(frame.transparentColor, 3, own);
  CutPicture(frame, ScreenRect{rect.x - at.x, rect.y - at.y, rect.width, rect.height});
  HostPicture cell = std::move(frame);
  cell.hasHoles = false;
  const size_t w = size_t(rect.width);
  bool ownKept = false;
  for (int32_t y = 0; y < rect.height && !ownKept; ++y) {
    const uint8_t* row = PixelAt(cell, 0, y);
    for (size_t x = 0; x < w; ++x)
      if (IsColor(row + 3 * x, own) && BitAt(changed, size_t(y) * w + x)) {
        ownKept = true;
        break;
      }
  }
  // A changed pixel of the transparent colour would turn into a hole, so another colour is needed.
  // Only the changed pixels' colours are gathered: an unchanged pixel that becomes a hole still
  // shows the same.
  if (ownKept) {
    ColorSet kept;
    for (int32_t y = 0; y < rect.height; ++y) {
      const uint8_t* row = PixelAt(cell, 0, y);
      for (size_t x = 0; x < w; ++x)
        if (BitAt(changed, size_t(y) * w + x)) AddColor(kept, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    NearestUnusedColor(kept, cell.transparentColor);
  }
  // A changed pixel is never one of the frame's holes. Kept unchanged, a
  // frame without holes paints nothing.
  for (int32_t y = 0; y < rect.height; ++y) {
    if (AllSet(changed, size_t(y) * w, w)) continue;
    // Set for any unchanged pixel, even where keepUnchanged leaves its colour alone.
    cell.hasHoles = true;
    if (keepUnchanged && !at.holes) continue;
    uint8_t* row = PixelAt(cell, 0, y);
    for (size_t x = 0; x < w; ++x) {
      if (BitAt(changed, size_t(y) * w + x)) continue;
      uint8_t* p = row + 3 * x;
      // With keepUnchanged only the frame's old holes are painted, which moves them to the cell's
      // transparent colour if that was replaced; otherwise every unchanged pixel becomes a hole.
      if (!keepUnchanged || IsColor(p, own)) Paint(p, cell.transparentColor);
    }
  }
  return cell;
}

// Paints over the picture's unchanged pixels with its own transparent colour; `changed` needs one
// bit per pixel, top row first. Unlike ChangedCell it chooses no new colour and leaves hasHoles as
// it was.
void MakeUnchangedHoles(HostPicture& context, const PixelBits& changed) {
  const size_t w = size_t(context.width);
  for (int32_t y = 0; y < context.height; ++y) {
    if (AllSet(changed, size_t(y) * w, w)) continue;
    uint8_t* row = PixelAt(context, 0, y);
    for (size_t x = 0; x < w; ++x)
      if (!BitAt(changed, size_t(y) * w + x)) Paint(row + 3 * x, context.transparentColor);
  }
}

// Draws the part of the frame that lies on the screen; a hole leaves the colour below it as it is.
void DrawOnScreen(ViewerScreen& screen, const PlacedPicture& frame) {
  const ScreenRect area = OnScreen(screen, frame);
  const size_t w = size_t(area.width);
  const uint8_t hole[3] = {frame.picture->transparentColor[0], frame.picture->transparentColor[1],
                           frame.picture->transparentColor[2]};  // a copy the pixel stores cannot change
  std::vector<uint8_t> drawn(frame.holes ? w : 0);
  for (int32_t sy = area.y; sy < area.y + area.height; ++sy) {
    const uint8_t* from = PixelAt(*frame.picture, area.x - frame.x, sy - frame.y);
    const size_t first = size_t(sy) * size_t(screen.width) + size_t(area.x);
    uint8_t* rgb = screen.rgb.data() + 3 * first;
    if (frame.holes)
      for (size_t k = 0; k < w; ++k) drawn[k] = uint8_t(!IsColor(from + 3 * k, hole));
    // Most rows of a frame with holes have none.
    if (!frame.holes || std::find(drawn.begin(), drawn.end(), 0) == drawn.end()) {
      // A row without holes needs no test per pixel, and its drawn bits are set as one run.
      for (size_t k = 0; k < w; ++k) {
        rgb[3 * k] = from[3 * k + 2];
        rgb[3 * k + 1] = from[3 * k + 1];
        rgb[3 * k + 2] = from[3 * k];
      }
      SetBits(screen.drawn, first, w);
      continue;
    }
    for (size_t k = 0; k < w; ++k) {
      if (!drawn[k]) continue;
      const uint8_t* p = from + 3 * k;
      rgb[3 * k] = p[2];
      rgb[3 * k + 1] = p[1];
      rgb[3 * k + 2] = p[0];
    }
    SetFlaggedBits(screen.drawn, first, drawn.data(), w);
  }
}

// Keeps only `part`, given from the top row, in the same buffer; it must lie inside the picture.
void CutPicture(HostPicture& picture, const ScreenRect& part) {
  if (part.x == 0 && part.y == 0 && part.width == picture.width && part.height == picture.height) return;
  // Rows are kept bottom row first: row j of the part comes from a row at
  // least as far into the buffer, so moving them from the first on never
  // overwrites one still to be moved.
  const size_t w = size_t(part.width), h = size_t(part.height);
  // Cutting 2 by 2 at (1, 1) from a 4 by 4 picture moves byte 15 to 0, then 27 to 6. memmove is
  // needed because a row can overlap its own new place.
  for (size_t j = 0; j < h; ++j) {
    const uint8_t* from = PixelAt(picture, part.x, part.y + int32_t(h - 1 - j));
    std::memmove(picture.pixels.data() + j * w * 3, from, w * 3);
  }
  // Set only after the loop, since PixelAt finds the rows by the old size.
  picture.width = part.width;
  picture.height = part.height;
  picture.pixels.resize(w * h * 3);
  // resize alone keeps the old buffer, so memory is given back once half of it or more is idle.
  if (picture.pixels.size() * 2 <= picture.pixels.capacity()) picture.pixels.shrink_to_fit();
}
