// Pastes a cell onto the first frame (Expand & Store).
#include <algorithm>

#include "frame/Geometry.h"

std::vector<uint8_t> ExpandOntoScreen(const uint8_t* firstFrame24, int W, int H, const uint8_t* cell, int w, int h,
                                      int x0, int y0) {
  if (W <= 0 || H <= 0) return {};
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  std::vector<uint8_t> out(n * 3);
  // The first frame is stored red first; the result is in cell byte order.
  for (size_t i = 0; i < n; ++i) {
    out[3 * i] = firstFrame24[3 * i + 2];
    out[3 * i + 1] = firstFrame24[3 * i + 1];
    out[3 * i + 2] = firstFrame24[3 * i];
  }
  // Only the part of the cell that lies on the screen is copied; work in 64 bits
  // so far-off positions cannot overflow.
  const int64_t xs = std::max<int64_t>(0, -static_cast<int64_t>(x0));
  const int64_t xe = std::min<int64_t>(w, static_cast<int64_t>(W) - x0);
  const int64_t ys = std::max<int64_t>(0, -static_cast<int64_t>(y0));
  const int64_t ye = std::min<int64_t>(h, static_cast<int64_t>(H) - y0);
  if (xs >= xe || ys >= ye) return out;
  const size_t span = static_cast<size_t>(xe - xs) * 3;
  for (int64_t y = ys; y < ye; ++y) {
    const uint8_t* src = cell + static_cast<size_t>((y * w + xs) * 3);
    uint8_t* dst = out.data() + static_cast<size_t>(((y + y0) * W + xs + x0) * 3);
    std::copy(src, src + span, dst);
  }
  return out;
}
