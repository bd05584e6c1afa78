/*
 * Records where the first frame is transparent, then tests later frames against that record, so
 * the first frame's pixels need not be kept. Pixels are stored bottom row first but bits count
 * from the top, hence the flipped row in both loops.
 */
#include "host/prep/ShowThrough.h"

namespace {

bool IsHole(const HostPicture& picture, const uint8_t* bgr) {
  const uint8_t* c = picture.transparentColor;
  return bgr[2] == c[0] && bgr[1] == c[1] && bgr[0] == c[2];
}

}  // namespace

FirstFrameHoles HolesOfFirstFrame(const HostPicture& first, bool holes) {
  const size_t w = size_t(first.width), h = size_t(first.height);
  FirstFrameHoles result{first.width, first.height, {}};
  if (!holes) return result;
  PixelBits& mask = result.mask;
  mask = ClearBits(w * h);
  bool any = false;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      if (IsHole(first, first.pixels.data() + ((h - 1 - y) * w + x) * 3)) {
        SetBit(mask, y * w + x);
        any = true;
      }
  // An all-clear mask is dropped, so ShowsFrameOneThrough returns false without scanning.
  if (!any) mask = PixelBits{};
  return result;
}

bool ShowsFrameOneThrough(const FirstFrameHoles& first, const HostPicture& frame, bool holes) {
  const PixelBits& firstHoles = first.mask;
  if (firstHoles.words.empty() || !holes || frame.width != first.width || frame.height != first.height) return false;
  const size_t w = size_t(frame.width), h = size_t(frame.height);
  // One pixel that is a hole here but was drawn in frame 1 settles it.
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      if (!BitAt(firstHoles, y * w + x) && IsHole(frame, frame.pixels.data() + ((h - 1 - y) * w + x) * 3)) return true;
  return false;
}
