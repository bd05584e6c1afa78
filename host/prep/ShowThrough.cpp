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
  std::vector<uint8_t>& mask = result.mask;
  mask.assign(w * h, 0);
  bool any = false;
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const uint8_t hole = IsHole(first, first.pixels.data() + ((h - 1 - y) * w + x) * 3) ? 1 : 0;
      mask[y * w + x] = hole;
      any = any || hole;
    }
  if (!any) mask.clear();
  return result;
}

bool ShowsFrameOneThrough(const FirstFrameHoles& first, const HostPicture& frame, bool holes) {
  const std::vector<uint8_t>& firstHoles = first.mask;
  if (firstHoles.empty() || !holes || frame.width != first.width || frame.height != first.height) return false;
  const size_t w = size_t(frame.width), h = size_t(frame.height);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      if (!firstHoles[y * w + x] && IsHole(frame, frame.pixels.data() + ((h - 1 - y) * w + x) * 3)) return true;
  return false;
}
